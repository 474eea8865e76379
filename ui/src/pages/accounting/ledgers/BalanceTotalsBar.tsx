import { useTranslation } from 'react-i18next';
import { formatCents } from '@/core/money/money';
import type { BalanceColumns } from './subjectBalanceRows';

const COLUMNS: (keyof BalanceColumns)[] = ['beginDebit', 'beginCredit', 'debitTotal', 'creditTotal', 'endDebit', 'endCredit'];

/** The sums under the trial balance, on a shaded strip at the right (its labels read the same in both languages). */
export function BalanceTotalsBar({ totals }: { totals: BalanceColumns }) {
  const { t } = useTranslation('ledger');
  return (
    <div role="group" aria-label={t('subjectBalance.totals.label')} className="flex flex-wrap items-center justify-end gap-x-5 gap-y-2 rounded-xl bg-default-100 px-4 py-3 text-sm">
      <span className="rounded-full bg-primary px-2.5 py-0.5 text-xs font-medium text-primary-foreground">{t('subjectBalance.totals.label')}</span>
      {COLUMNS.map((key) => (
        <span key={key} className="text-default-600" data-total={key}>
          {t(`subjectBalance.totals.${key}`)}
          <b className="tabular-nums text-foreground">{formatCents(totals[key])}</b>
        </span>
      ))}
    </div>
  );
}
