import { Download, X } from 'lucide-react';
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
import { generalColumns } from './generalColumns';
import { FilterInput, LedgerFilterRow, PeriodCodeField } from './LedgerFilterRow';
import { generalExportFilter, generalSearch, INITIAL_GENERAL_FILTER } from './ledgerFilters';
import { withRowIds } from './ledgerFormat';
import { DETAIL_LEDGER_ROUTE, detailLedgerOpening, generalFilterOfSearch, generalStateOf } from './ledgerRoutes';
import { useLedgerExport } from './useLedgerExport';
import { LedgerBook } from './LedgerBook';
import { type LedgerView, LedgerViewSwitch } from './LedgerViewSwitch';
import { useLedgerList } from './useLedgerList';

/** The general ledger: one row per subject and period, each opening that subject's entries of the period. */
export function GeneralLedgerPage() {
  const { t } = useTranslation('ledger');
  const orgId = useOrgId();
  const navigate = useNavigate();
  const [view, setView] = useState<LedgerView>('list');
  // Back from the detail ledger, the page shows the filter and page it was left on; opened from a
  // statement line, the subjects of that line.
  const location = useLocation();
  const opening = generalStateOf(location.state) ?? generalFilterOfSearch(location.search) ?? INITIAL_GENERAL_FILTER;
  const list = useLedgerList({
    opening,
    initial: INITIAL_GENERAL_FILTER,
    searchOf: generalSearch,
    keyOf: (search) => accountingKeys.generalLedger(orgId, search),
    read: accountingApi.ledgers.general,
    failedText: () => t('general.loadFailed'),
  });
  const exporting = useLedgerExport('general', () => accountingApi.ledgers.exportGeneral(generalExportFilter(list.applied)));

  const columns = generalColumns(t, {
    openDetail: (row) => {
      const state = detailLedgerOpening(row, list.applied);
      return state && (() => navigate(DETAIL_LEDGER_ROUTE, { state }));
    },
  });
  const { filter, editFilter } = list;

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('general.title')} description={t('general.description')} />
      <LedgerViewSwitch value={view} onChange={setView} />
      {view === 'book' ? (
        <LedgerBook kind="general" subjectId={list.applied.subjectId} />
      ) : (
        <DataTable
          ariaLabel={t('general.ariaLabel')}
          columns={columns}
          rows={withRowIds(list.rows, (row) => row.ledgerId)}
          loading={list.loading}
          page={list.applied.pageNum}
          pageSize={list.applied.pageSize}
          total={list.total}
          onPageChange={list.goToPage}
          toolbar={
            <div className="flex w-full flex-col gap-3">
              <LedgerFilterRow onSearch={list.search} onReset={list.reset}>
                <SubjectPicker size="sm" className="w-52" value={filter.subjectId} onChange={(subjectId) => editFilter({ subjectId })} />
                <PeriodCodeField label={t('general.period')} allLabel={t('general.allPeriods')} value={filter.period} onChange={(period) => editFilter({ period })} />
                <FilterInput type="date" label={t('general.createdTime')} value={filter.createdTime} onChange={(createdTime) => editFilter({ createdTime })} />
                <FilterInput type="date" label={t('general.updatedTime')} value={filter.updatedTime} onChange={(updatedTime) => editFilter({ updatedTime })} />
              </LedgerFilterRow>
              {list.applied.subjectCodes.length > 0 && (
                <div className="flex items-center gap-2 text-sm text-default-600">
                  <span>{t('general.statementSubjects', { codes: list.applied.subjectCodes.join(t('text.listSeparator', { ns: 'common' })) })}</span>
                  <Button size="sm" variant="outline" onClick={list.reset}>
                    <X className="size-4" aria-hidden />
                    {t('general.clearStatementSubjects')}
                  </Button>
                </div>
              )}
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
