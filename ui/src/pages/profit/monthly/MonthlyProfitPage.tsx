import { useId, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { MonthField } from '@/components/dateField/MonthField';
import type { DateType, ReportCurrency } from './monthlyProfitApi';
import { MonthlyProfitTable } from './MonthlyProfitTable';
import { useMonthlyProfit } from './useMonthlyProfit';

const CURRENCIES: ReportCurrency[] = ['CNY', 'USD', 'market'];
const DATE_TYPES: Array<{ value: DateType; label: 'settle' | 'transfer' }> = [
  { value: '', label: 'settle' },
  { value: 'acc', label: 'transfer' },
];

const control = 'h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';
const centred = 'flex min-h-48 items-center justify-center gap-2 rounded-2xl border border-divider bg-content1 p-6 text-sm text-default-500';

/** Settlement income and expenses month by month, with the payouts and the company's own fees below. */
export function MonthlyProfitPage() {
  const { t } = useTranslation('profit');
  const ids = { from: useId(), to: useId() };
  const { filters, edit, query, loading, layout, error } = useMonthlyProfit();

  let body: ReactNode;
  if (loading) {
    body = (
      <div role="status" className={centred}>
        <Spinner className="size-5" />
        {t('common.loading')}
      </div>
    );
  } else if (layout) {
    body = <MonthlyProfitTable layout={layout} />;
  } else {
    body = <p className={centred}>{t('common.emptyData')}</p>;
  }

  return (
    <div className="flex flex-col gap-4">
      <PageHeader title={t('monthly.title')} description={t('monthly.description')} />
      <div className="flex flex-wrap items-center gap-3">
        <select
          aria-label={t('monthly.currencyAria')}
          className={control}
          value={filters.currency}
          onChange={(e) => edit({ currency: e.target.value as ReportCurrency })}
        >
          {CURRENCIES.map((c) => (
            <option key={c} value={c}>
              {t(`monthly.currencies.${c}`)}
            </option>
          ))}
        </select>
        <select
          aria-label={t('monthly.dateTypeAria')}
          className={control}
          value={filters.datetype}
          onChange={(e) => edit({ datetype: e.target.value as DateType })}
        >
          {DATE_TYPES.map((d) => (
            <option key={d.label} value={d.value}>
              {t(`monthly.dateTypes.${d.label}`)}
            </option>
          ))}
        </select>
        <div className="flex items-center gap-2">
          <label htmlFor={ids.from} className="sr-only">
            {t('common.fromMonth')}
          </label>
          <MonthField id={ids.from} value={filters.fromDate} onChange={(value) => edit({ fromDate: value })} />
          <span className="text-default-500">~</span>
          <label htmlFor={ids.to} className="sr-only">
            {t('common.endMonth')}
          </label>
          <MonthField id={ids.to} value={filters.endDate} onChange={(value) => edit({ endDate: value })} />
        </div>
        <Button size="sm" onClick={query}>
          {t('common.query')}
        </Button>
      </div>
      {error && (
        <p role="alert" className={cn('rounded-lg border border-danger/30 bg-danger/10 px-4 py-2 text-sm text-danger')}>
          {error}
        </p>
      )}
      {layout && <UnconvertedNote unconverted={layout.unconverted} />}
      {body}
    </div>
  );
}
