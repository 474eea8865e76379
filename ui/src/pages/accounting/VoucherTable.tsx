import { Loader2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import type { VoucherColumn } from './voucherColumns';
import { allVouchersSelected, toggleAllVouchers, toggleVoucher, type VoucherRow } from './voucherRows';

export interface VoucherTableProps {
  columns: VoucherColumn[];
  rows: VoucherRow[];
  loading: boolean;
  selection: ReadonlySet<string>;
  onSelectionChange: (selection: Set<string>) => void;
}

const alignClass = { start: 'text-left', center: 'text-center', end: 'text-right' } as const;

/** Rows grouped by voucher, each voucher one table body, so hover and selection mark the whole voucher. */
function groupByVoucher(rows: readonly VoucherRow[]): VoucherRow[][] {
  const groups: VoucherRow[][] = [];
  for (const row of rows) {
    if (row.isFirstOfVoucher || groups.length === 0) groups.push([row]);
    else groups[groups.length - 1].push(row);
  }
  return groups;
}

/**
 * The voucher table: the shared data table draws one cell per row and field, while a voucher here
 * spans its entry rows with one checkbox, one set of actions and one status.
 */
export function VoucherTable({ columns, rows, loading, selection, onSelectionChange }: VoucherTableProps) {
  const { t } = useTranslation('vouchers');
  const allSelected = allVouchersSelected(rows, selection);
  const columnCount = columns.length + 1;
  const voucherCell = 'border-r border-divider/60 align-middle';

  return (
    <div className="overflow-x-auto">
      <table aria-label={t('list.ariaLabel')} aria-busy={loading || undefined} className="w-full border-collapse text-sm">
        <thead className="bg-default-100 text-xs text-default-600">
          <tr>
            <th scope="col" className="w-10 px-3 py-2.5">
              <input
                type="checkbox"
                aria-label={t('list.selectAll')}
                checked={allSelected}
                disabled={loading || rows.length === 0}
                onChange={() => onSelectionChange(toggleAllVouchers(rows, selection))}
                className="size-4 accent-primary"
              />
            </th>
            {columns.map((column) => (
              <th key={column.id} scope="col" className={cn('whitespace-nowrap px-3 py-2.5 font-medium', alignClass[column.align ?? 'start'])}>
                {column.header}
              </th>
            ))}
          </tr>
        </thead>
        {loading || rows.length === 0 ? (
          <tbody>
            <tr>
              <td colSpan={columnCount} className="px-3 py-12 text-center text-sm text-default-500">
                {loading ? (
                  <span role="status" className="inline-flex items-center gap-2">
                    <Loader2 className="size-4 animate-spin" aria-hidden />
                    {t('list.loading')}
                  </span>
                ) : (
                  t('list.empty')
                )}
              </td>
            </tr>
          </tbody>
        ) : (
          groupByVoucher(rows).map((group) => {
            const first = group[0];
            const selected = selection.has(first.id);
            return (
              <tbody
                key={first.voucherId}
                data-voucher-id={first.voucherId}
                className={cn('border-t border-divider transition-colors', selected ? 'bg-primary-50' : 'hover:bg-default-50')}
              >
                {group.map((row) => (
                  <tr key={row.id} className={cn(!row.isFirstOfVoucher && 'border-t border-dashed border-divider/70')}>
                    {row.isFirstOfVoucher && (
                      <td rowSpan={row.voucherRowCount} className={cn('w-10 px-3', voucherCell)}>
                        <input
                          type="checkbox"
                          aria-label={t('list.selectVoucher')}
                          checked={selected}
                          onChange={() => onSelectionChange(toggleVoucher(row, selection))}
                          className="size-4 accent-primary"
                        />
                      </td>
                    )}
                    {columns.map((column) => {
                      if (column.scope === 'voucher' && !row.isFirstOfVoucher) return null;
                      return (
                        <td
                          key={column.id}
                          rowSpan={column.scope === 'voucher' ? row.voucherRowCount : undefined}
                          className={cn(
                            'whitespace-nowrap px-3 py-2 text-foreground',
                            alignClass[column.align ?? 'start'],
                            column.align === 'end' && 'tabular-nums',
                            column.scope === 'voucher' && voucherCell,
                          )}
                        >
                          {column.cell(row)}
                        </td>
                      );
                    })}
                  </tr>
                ))}
              </tbody>
            );
          })
        )}
      </table>
    </div>
  );
}
