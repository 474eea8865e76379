import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import type { ValueRow, WarehouseTab } from '../costApi';

type T = TFunction<'profit'>;
type Kind = 'count' | 'money' | 'text';

interface ValueColumn {
  key: keyof ValueRow & string;
  label: string;
  kind: Kind;
  /** Shown only while the chosen day is today. */
  todayOnly?: boolean;
}

const SELF: ValueColumn[] = [
  { key: 'quantity', label: 'inventoryValue.cols.quantitySelf', kind: 'count' },
  { key: 'inbound', label: 'inventoryValue.cols.inbound', kind: 'count', todayOnly: true },
  { key: 'price', label: 'inventoryValue.cols.priceSelf', kind: 'money' },
  { key: 'totalprice', label: 'inventoryValue.cols.totalprice', kind: 'money' },
  { key: 'inpasscost', label: 'inventoryValue.cols.inpasscost', kind: 'money', todayOnly: true },
  { key: 'inpasspay', label: 'inventoryValue.cols.inpasspay', kind: 'money', todayOnly: true },
  { key: 'otherFeer', label: 'inventoryValue.cols.otherFeerSelf', kind: 'money' },
  { key: 'remark', label: 'inventoryValue.cols.remark', kind: 'text' },
];
const FBA: ValueColumn[] = [
  { key: 'fulfillable', label: 'inventoryValue.cols.fulfillable', kind: 'count' },
  { key: 'reserved', label: 'inventoryValue.cols.reserved', kind: 'count' },
  { key: 'inbound', label: 'inventoryValue.cols.inbound', kind: 'count' },
  { key: 'quantity', label: 'inventoryValue.cols.quantityFba', kind: 'count' },
  { key: 'price', label: 'inventoryValue.cols.priceFba', kind: 'money' },
  { key: 'totalprice', label: 'inventoryValue.cols.totalprice', kind: 'money' },
  { key: 'otherFeer', label: 'inventoryValue.cols.otherFeerFba', kind: 'money' },
  { key: 'firstLegCharges', label: 'inventoryValue.cols.firstLegCharges', kind: 'money' },
  { key: 'remark', label: 'inventoryValue.cols.remark', kind: 'text' },
];

/** The value columns of a tab after the name/SKU column, in order; today's columns only when the day is today. */
export function valueColumnsOf(tab: WarehouseTab, today: boolean): ValueColumn[] {
  return (tab === 'self' ? SELF : FBA).filter((c) => today || !c.todayOnly);
}

export function formatValueCell(kind: Kind, value: unknown): string {
  if (kind === 'count') return value == null ? EMPTY_VALUE : formatNumber(value);
  if (kind === 'money') return formatAmount(value);
  return typeof value === 'string' && value.trim() ? value : EMPTY_VALUE;
}

function NameCell({ row }: { row: ValueRow }) {
  return (
    <div className="flex items-center gap-2">
      {row.image ? <img src={row.image} alt="" className="size-10 rounded object-cover" /> : <span className="size-10 shrink-0 rounded bg-default-200" />}
      <div className="flex min-w-0 flex-col">
        <span className="truncate">{row.name?.trim() || EMPTY_VALUE}</span>
        <span className="text-xs text-default-500">{row.sku?.trim() || EMPTY_VALUE}</span>
      </div>
    </div>
  );
}

export function inventoryValueColumns(t: T, tab: WarehouseTab, today: boolean): ColumnDef<ValueRow>[] {
  return [
    { id: 'sku', header: t('inventoryValue.cols.sku'), meta: { width: 240 }, cell: (c) => <NameCell row={c.row.original} /> },
    ...valueColumnsOf(tab, today).map(
      (col): ColumnDef<ValueRow> => ({
        id: col.key,
        header: t(col.label),
        meta: { align: col.kind === 'text' ? 'start' : 'end' },
        cell: (c) => formatValueCell(col.kind, c.row.original[col.key]),
      }),
    ),
  ];
}
