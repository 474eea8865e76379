import { ArrowLeft, Download, X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { SubjectPicker } from '@/components/pickers/SubjectPicker';
import { Button } from '@/components/ui/Button';
import { useOrgId } from '@/core/auth/useOrgId';
import { accountingApi } from '../accountingApi';
import { accountingKeys } from '../accountingKeys';
import { detailColumns } from './detailColumns';
import { FilterInput, LedgerFilterRow } from './LedgerFilterRow';
import { detailExportFilter, detailSearch, INITIAL_DETAIL_FILTER } from './ledgerFilters';
import { withRowIds } from './ledgerFormat';
import { detailStateOf, voucherOpening } from './ledgerRoutes';
import { useLedgerExport } from './useLedgerExport';
import { LedgerBook } from './LedgerBook';
import { type LedgerView, LedgerViewSwitch } from './LedgerViewSwitch';
import { useLedgerList } from './useLedgerList';

/**
 * The detail ledger: posted entries with the balance after each. Opened from a general-ledger row it
 * shows that subject in that period, with a way back; each entry opens its voucher for reading.
 */
export function DetailLedgerPage() {
  const { t } = useTranslation('ledger');
  const orgId = useOrgId();
  const navigate = useNavigate();
  const [view, setView] = useState<LedgerView>('list');
  const opened = detailStateOf(useLocation().state);
  const back = opened?.back;
  const list = useLedgerList({
    opening: opened?.filter ?? INITIAL_DETAIL_FILTER,
    initial: INITIAL_DETAIL_FILTER,
    searchOf: detailSearch,
    keyOf: (search) => accountingKeys.detailLedger(orgId, search),
    read: accountingApi.ledgers.detail,
    failedText: () => t('detail.loadFailed'),
  });
  const exporting = useLedgerExport('detail', () => accountingApi.ledgers.exportDetail(detailExportFilter(list.applied)));

  const columns = detailColumns(t, {
    openVoucher: (row) => {
      const target = voucherOpening(row, { filter: list.applied, back });
      return target && (() => navigate(target.path, { state: target.state }));
    },
  });
  const { filter, editFilter } = list;

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('detail.title')}
        description={t('detail.description')}
        actions={
          back && (
            <Button variant="outline" onClick={() => navigate(back.path, { state: back.state })}>
              <ArrowLeft className="size-4" aria-hidden />
              {t('detail.backToGeneral')}
            </Button>
          )
        }
      />
      <LedgerViewSwitch value={view} onChange={setView} />
      {view === 'book' ? (
        <LedgerBook kind="detail" subjectId={list.applied.subjectId} />
      ) : (
        <DataTable
          ariaLabel={t('detail.ariaLabel')}
          columns={columns}
          rows={withRowIds(list.rows, (row) => row.detailId)}
          loading={list.loading}
          page={list.applied.pageNum}
          pageSize={list.applied.pageSize}
          total={list.total}
          onPageChange={list.goToPage}
          toolbar={
            <div className="flex w-full flex-col gap-3">
              <LedgerFilterRow onSearch={list.search} onReset={list.reset}>
                <SubjectPicker size="sm" className="w-52" value={filter.subjectId} onChange={(subjectId) => editFilter({ subjectId })} />
                {filter.period && (
                  // Only the general ledger sets a period; it stays until cleared here or by Reset.
                  <div className="flex flex-col gap-1">
                    <span className="text-xs text-default-600">{t('detail.period')}</span>
                    <span className="inline-flex h-8 items-center gap-1 rounded-lg border border-primary-200 bg-primary-50 pl-3 pr-1 text-xs text-primary">
                      {filter.period}
                      <button type="button" aria-label={t('detail.clearPeriod')} title={t('detail.clearPeriod')} onClick={() => editFilter({ period: '' })} className="rounded p-1 hover:bg-primary-100">
                        <X className="size-3" aria-hidden />
                      </button>
                    </span>
                  </div>
                )}
                <FilterInput type="date" label={t('detail.voucherDate')} value={filter.voucherDate} onChange={(voucherDate) => editFilter({ voucherDate })} />
                <FilterInput label={t('detail.voucherNo')} placeholder={t('detail.voucherNoPlaceholder')} value={filter.voucherNo} onChange={(voucherNo) => editFilter({ voucherNo })} className="w-32" />
                <FilterInput label={t('detail.summary')} placeholder={t('detail.summaryPlaceholder')} value={filter.summary} onChange={(summary) => editFilter({ summary })} className="w-40" />
                <FilterInput type="date" label={t('detail.createdTime')} value={filter.createdTime} onChange={(createdTime) => editFilter({ createdTime })} />
              </LedgerFilterRow>
              <div className="flex gap-2">
                <Button size="sm" disabled={exporting.pending} onClick={exporting.run} className="bg-warning text-warning-foreground hover:bg-warning-700">
                  <Download className="size-4" aria-hidden />
                  {t('common.export')}
                </Button>
              </div>
            </div>
          }
        />
      )}
    </div>
  );
}
