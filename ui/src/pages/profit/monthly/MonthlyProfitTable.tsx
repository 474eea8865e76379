import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import { storedWord } from '@/core/i18n/storedWords';
import { monthHeading, type ReportLayout, type RowKind } from './monthlyReport';

const rowClass: Record<RowKind, string> = {
  incomeTotal: 'bg-danger/10 font-bold text-danger',
  expenseTotal: 'bg-success/10 font-bold text-success',
  income: 'text-danger',
  expense: 'text-success',
  total: 'font-semibold text-foreground',
  rate: 'text-foreground',
};

const cell = 'whitespace-nowrap border-b border-divider px-3 py-2';

export interface MonthlyProfitTableProps {
  layout: ReportLayout;
}

/** Months as columns, then the total; the local fees follow under their own heading row. */
export function MonthlyProfitTable({ layout }: MonthlyProfitTableProps) {
  const { t } = useTranslation('profit');
  const { months, rows, localFees } = layout;
  return (
    <div className="overflow-x-auto rounded-2xl border border-divider bg-content1">
      <table aria-label={t('monthly.title')} className="w-full min-w-max border-collapse text-sm tabular-nums">
        <thead className="bg-default-100 text-default-600">
          <tr>
            <th scope="col" className={cn(cell, 'w-1/5 text-left font-medium')}>
              {t('monthly.colItem')}
            </th>
            {months.map((m) => (
              <th key={m} scope="col" className={cn(cell, 'text-right font-medium')}>
                {monthHeading(m)}
              </th>
            ))}
            <th scope="col" className={cn(cell, 'text-right font-medium')}>
              {t('monthly.colTotal')}
            </th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.key} className={rowClass[row.kind]}>
              <th scope="row" className={cn(cell, 'text-left')} style={{ fontWeight: 'inherit' }}>
                {t(`monthly.rows.${row.label}`)}
              </th>
              {row.cells.map((value, i) => (
                <td key={months[i]} className={cn(cell, 'text-right')}>
                  {value}
                </td>
              ))}
              <td className={cn(cell, 'text-right')}>{row.total}</td>
            </tr>
          ))}
          {localFees.length > 0 && (
            <tr className="bg-default-100">
              <th scope="row" className={cn(cell, 'text-left font-bold text-foreground')}>
                {t('monthly.localFee')}
              </th>
              <td colSpan={months.length + 1} className={cn(cell, 'text-default-500')}>
                {t('monthly.localFeeNote')}
              </td>
            </tr>
          )}
          {localFees.map((fee) => (
            <tr key={fee.key} className="text-foreground">
              <th scope="row" className={cn(cell, 'text-left font-normal')}>
                {storedWord(t, fee.label)}
              </th>
              {fee.cells.map((value, i) => (
                <td key={months[i]} className={cn(cell, 'text-right')}>
                  {value}
                </td>
              ))}
              <td className={cn(cell, 'text-right')}>{fee.total}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
