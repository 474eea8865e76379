import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { formatCents } from '@/core/money/money';
import { feeBreakdownColumns, type FeeRow } from './feeBreakdownColumns';
import { FIXED_TEXT } from './overviewText';
import type { FeeLine, Settlement } from './readOverview';
import { StatCard } from './StatCard';

/** The table shows the first lines only; the fee ring above already covers every fee. */
const FEE_ROWS = 20;

export interface SettlementSectionProps {
  settlement?: Settlement;
  feeBreakdown: FeeLine[];
  currency: string;
}

export function SettlementSection({ settlement, feeBreakdown, currency }: SettlementSectionProps) {
  const { t } = useTranslation('analysis');
  const rows: FeeRow[] = feeBreakdown.slice(0, FEE_ROWS).map((line, index) => ({ ...line, id: index }));

  return (
    <div className="flex flex-col gap-4">
      {settlement ? (
        <div className="grid grid-cols-2 gap-4 md:grid-cols-3">
          <StatCard label={t('dashboard.settlement.total')} value={formatCents(settlement.totalAmount, currency)} />
          <StatCard label={t('dashboard.settlement.payout')} value={formatCents(settlement.payoutAmount, currency)} />
          <StatCard label={t('dashboard.settlement.inTransit')} value={formatCents(settlement.inTransit, currency)} />
        </div>
      ) : (
        <p className="text-sm text-default-500">{FIXED_TEXT.settlementNotApplicable}</p>
      )}
      {rows.length > 0 && (
        <section aria-label={t('dashboard.feeBreakdown.title')} className="rounded-2xl border border-divider bg-content1 p-4">
          <h3 className="mb-3 text-sm font-semibold">{t('dashboard.feeBreakdown.title')}</h3>
          <DataTable columns={feeBreakdownColumns(t, currency)} rows={rows} ariaLabel={t('dashboard.feeBreakdown.title')} />
        </section>
      )}
    </div>
  );
}
