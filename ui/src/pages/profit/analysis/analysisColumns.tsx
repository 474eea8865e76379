import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import type { AnalysisRow } from './profitAnalysisApi';

type MoneyKey = 'salesAmount' | 'income' | 'expense' | 'profit' | 'afterProductCost';

/** The dimension, units sold, then every amount right-aligned in the display currency. */
export function analysisColumns(t: TFunction<'analysis'>, currency: string): ColumnDef<AnalysisRow>[] {
  const money = (key: MoneyKey, header: string): ColumnDef<AnalysisRow> => ({
    id: key,
    header,
    meta: { align: 'end' },
    cell: ({ row }) => <span className="tabular-nums">{formatAmount(row.original[key], currency)}</span>,
  });
  return [
    {
      id: 'dimKey',
      header: t('profitAnalysis.cols.dimKey'),
      cell: ({ row }) => row.original.displayName || row.original.dimKey || EMPTY_VALUE,
    },
    {
      id: 'unitsSold',
      header: t('profitAnalysis.unitsSold'),
      meta: { align: 'end' },
      cell: ({ row }) => <span className="tabular-nums">{row.original.unitsSold ?? EMPTY_VALUE}</span>,
    },
    money('salesAmount', t('profitAnalysis.salesAmount')),
    money('income', t('profitAnalysis.cols.income')),
    money('expense', t('profitAnalysis.cols.expense')),
    money('profit', t('profitAnalysis.cols.profit')),
    {
      id: 'recognizedProductCost',
      header: t('profitAnalysis.recognizedCost'),
      meta: { align: 'end' },
      cell: ({ row }) => {
        const unpriced = Number(row.original.unresolvedCostLines ?? 0);
        return (
          <div className="flex flex-col items-end">
            <span className="tabular-nums">{formatAmount(row.original.recognizedProductCost, currency)}</span>
            {unpriced > 0 && <span className="text-xs text-warning">{t('profitAnalysis.unpriced', { count: unpriced })}</span>}
          </div>
        );
      },
    },
    money('afterProductCost', t('profitAnalysis.afterCost')),
  ];
}
