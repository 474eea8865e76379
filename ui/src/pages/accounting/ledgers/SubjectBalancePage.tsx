import { Download, RotateCcw, Search } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { PeriodPicker } from '@/components/pickers/PeriodPicker';
import { SubjectPicker } from '@/components/pickers/SubjectPicker';
import { Button } from '@/components/ui/Button';
import { accountingApi } from '../accountingApi';
import { subjectBalanceColumns } from './balanceColumns';
import { BalanceTotalsBar } from './BalanceTotalsBar';
import { useLedgerExport } from './useLedgerExport';
import { useSubjectBalance } from './useSubjectBalance';

/** The trial balance of one period: every enabled subject's opening, movements and closing, with totals. */
export function SubjectBalancePage() {
  const { t } = useTranslation('ledger');
  const balances = useSubjectBalance();
  const { filter, editFilter, applied } = balances;
  const exporting = useLedgerExport('subjectBalance', () =>
    accountingApi.subjectBalances.export({
      ...(applied.subjectId ? { subjectId: applied.subjectId } : {}),
      ...(applied.periodId ? { periodId: applied.periodId } : {}),
    }),
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('subjectBalance.title')} description={t('subjectBalance.description')} />
      <div className="flex flex-col gap-3">
        <DataTable
          ariaLabel={t('subjectBalance.ariaLabel')}
          columns={subjectBalanceColumns(t)}
          rows={balances.rows}
          loading={balances.loading}
          toolbar={
            <div className="flex w-full flex-col gap-3">
              <div className="flex flex-wrap items-end gap-3">
                <SubjectPicker size="sm" className="w-56" value={filter.subjectId} onChange={(subjectId) => editFilter({ subjectId })} />
                <PeriodPicker size="sm" className="w-48" value={filter.periodId} onChange={(periodId) => editFilter({ periodId })} />
                <Button size="sm" onClick={balances.search}>
                  <Search className="size-4" aria-hidden />
                  {t('subjectBalance.searchBtn')}
                </Button>
                <Button variant="outline" size="sm" onClick={balances.reset}>
                  <RotateCcw className="size-4" aria-hidden />
                  {t('subjectBalance.resetBtn')}
                </Button>
              </div>
              <div className="flex gap-2">
                <Button size="sm" disabled={exporting.pending} onClick={exporting.run} className="bg-warning text-warning-foreground hover:bg-warning-700">
                  <Download className="size-4" aria-hidden />
                  {t('subjectBalance.exportBtn')}
                </Button>
              </div>
            </div>
          }
        />
        {balances.totals && <BalanceTotalsBar totals={balances.totals} />}
      </div>
    </div>
  );
}
