import { Loader2, TriangleAlert } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatDateTime } from '@/components/format/formatDate';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { DateField } from '@/components/dateField/DateField';
import type { CurrencyRate } from './exchangeRateApi';
import { editorStart } from './rateEditing';
import { useExchangeRates } from './useExchangeRates';

const shown = (value: unknown) => (value === null || value === undefined || value === '' ? EMPTY_VALUE : String(value));

/** Each currency's official rate against the yuan for a day, the company's own rate beside it, and the day's report. */
export function ExchangeRatePage() {
  const { t } = useTranslation('recon');
  const rates = useExchangeRates();
  const columns = ['currency', 'currencyCode', 'exchangeCurrency', 'officialRate', 'myRate', 'effectiveTime'] as const;
  const alignEnd = (c: (typeof columns)[number]) => c === 'officialRate' || c === 'myRate';

  const rateCell = (row: CurrencyRate) => {
    const set = row.myprice !== null && row.myprice !== undefined && String(row.myprice) !== '';
    const open = rates.editing?.name === row.name;
    return (
      <div className="relative inline-flex justify-end">
        <Button size="sm" variant="link" onClick={() => rates.open(row.name, editorStart(row))} aria-expanded={open}>
          {set ? String(row.myprice) : t('exchangeRate.setRate')} <span aria-hidden>✎</span>
        </Button>
        {open && (
          <div
            role="dialog"
            aria-label={t('exchangeRate.myRateAriaLabel')}
            className="absolute top-0 right-full z-20 mr-2 flex w-64 flex-col gap-2 rounded-xl border border-divider bg-content1 p-3 text-left shadow-lg"
          >
            <Input
              type="number"
              inputMode="decimal"
              step="any"
              autoFocus
              aria-label={t('exchangeRate.myRateAriaLabel')}
              value={rates.editing?.text ?? ''}
              onChange={(e) => rates.type(e.target.value)}
              onKeyDown={(e) => e.key === 'Enter' && rates.confirm(row)}
            />
            <div className="flex justify-end gap-2">
              <Button size="sm" variant="outline" onClick={rates.close}>
                {t('exchangeRate.cancel')}
              </Button>
              <Button size="sm" disabled={rates.saving} onClick={() => rates.confirm(row)}>
                {rates.saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
                {t('exchangeRate.confirm')}
              </Button>
            </div>
          </div>
        )}
      </div>
    );
  };

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('exchangeRate.title')}
        description={t('exchangeRate.description')}
        actions={
          <div className="flex items-center gap-2">
            <label className="flex items-center gap-2 text-sm text-default-600">
              {t('exchangeRate.rateDate')}
              <DateField className="w-40" value={rates.day} onChange={(value) => value && rates.setDay(value)} />
            </label>
            <Button size="sm" variant="outline" disabled={rates.exporting} onClick={() => void rates.exportDay()}>
              {rates.exporting && <Loader2 className="size-4 animate-spin" aria-hidden />}
              {t('exchangeRate.export')}
            </Button>
          </div>
        }
      />
      {rates.noRates && (
        <p role="note" className="flex items-center gap-2 rounded-xl border border-warning-200 bg-warning-50 px-4 py-2 text-sm text-warning">
          <TriangleAlert className="size-4" aria-hidden />
          {t('exchangeRate.emptyHint')}
        </p>
      )}
      <section className="overflow-x-auto rounded-2xl border border-divider bg-content1 p-4">
        <table className="w-full text-sm" aria-label={t('exchangeRate.title')} aria-busy={rates.loading || undefined}>
          <thead className="text-left text-default-500">
            <tr>
              {columns.map((c) => (
                <th key={c} className={alignEnd(c) ? 'px-3 py-2 text-right font-medium' : 'px-3 py-2 font-medium'}>
                  {t(`exchangeRate.column.${c}`)}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rates.loading ? (
              <tr>
                <td colSpan={columns.length} className="px-3 py-8 text-center text-default-500">
                  <span className="inline-flex items-center gap-2">
                    <Spinner className="size-4" />
                    {t('exchangeRate.loading')}
                  </span>
                </td>
              </tr>
            ) : rates.rows.length === 0 ? (
              <tr>
                <td colSpan={columns.length} className="px-3 py-8 text-center text-default-500">
                  {t('exchangeRate.noData')}
                </td>
              </tr>
            ) : (
              rates.rows.map((row) => (
                <tr key={row.name} className="border-t border-divider">
                  <td className="px-3 py-2">{shown(row.symbol)}</td>
                  <td className="px-3 py-2 font-medium">{row.name}</td>
                  <td className="px-3 py-2 text-default-600">{t('exchangeRate.exchangeCurrencyValue')}</td>
                  <td className="px-3 py-2 text-right tabular-nums">{shown(row.price)}</td>
                  <td className="px-3 py-2 text-right tabular-nums">{rateCell(row)}</td>
                  <td className="px-3 py-2">{formatDateTime(row.utctime)}</td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </section>
    </div>
  );
}
