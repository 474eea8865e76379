import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { formatNumber } from '@/components/format/formatNumber';
import type { ActivityRow, PerformanceTab } from './performanceApi';

type T = TFunction<'profit'>;

const text = (value: string | null | undefined) => (value?.trim() ? value : EMPTY_VALUE);
const money = (value: unknown) => formatAmount(value);
const count = (value: unknown) => formatNumber(value);

/** The chip for Amazon's two discount types; any other value has none. */
export function discountChipLabel(type: string | null | undefined, t: T): string | undefined {
  if (type === 'PERCENT_OFF_LIST_PRICE') return t('performance.discountType.percentOff');
  if (type === 'AMOUNT_OFF_LIST_PRICE') return t('performance.discountType.amountOff');
  return undefined;
}

/** 0 to 100; anything absent or unreadable is an empty bar. */
export function budgetShare(value: unknown): number {
  const n = typeof value === 'string' ? Number(value) : value;
  return typeof n === 'number' && Number.isFinite(n) ? Math.min(100, Math.max(0, n)) : 0;
}

function SiteCell({ row }: { row: ActivityRow }) {
  return (
    <div className="flex flex-col">
      <span>{text(row.groupname)}</span>
      <span className="text-xs text-default-500">{text(row.marketname)}</span>
    </div>
  );
}

function ActivityCell({ id, row, t }: { id: string | null | undefined; row: ActivityRow; t: T }) {
  const chip = discountChipLabel(row.discount_type, t);
  return (
    <div className="flex flex-col">
      <span className="flex items-center gap-2">
        <span>{text(id)}</span>
        {chip && <span className="rounded-md bg-warning/15 px-1.5 py-0.5 text-xs text-warning-700">{chip}</span>}
      </span>
      <span className="text-xs text-default-500">{text(row.name)}</span>
    </div>
  );
}

function ProductCell({ row, t }: { row: ActivityRow; t: T }) {
  const products = row.asindetail ?? [];
  if (products.length === 0) return <>{EMPTY_VALUE}</>;
  return (
    <div className="flex flex-col gap-2">
      {products.map((p, i) => (
        <div key={`${p.asin ?? ''}-${i}`} className="flex items-center gap-2">
          {p.image ? (
            <img src={p.image} alt={p.asin ?? ''} className="h-12 w-12 rounded object-cover" />
          ) : (
            <span aria-hidden className="h-12 w-12 shrink-0 rounded bg-default-200" />
          )}
          <div className="flex flex-col text-xs text-default-600">
            <span>
              {t('performance.cell.asinLabel')} {text(p.asin)}
            </span>
            <span>
              {t('performance.cell.skuLabel')} {text(p.sku)}
            </span>
            <span>
              {t('performance.cell.stockLabel')} {formatNumber(p.afnWarehouseQuantity)}
            </span>
          </div>
        </div>
      ))}
    </div>
  );
}

function TimeCell({ row }: { row: ActivityRow }) {
  return (
    <div className="flex flex-col">
      <span>{formatDate(row.start_date_time)}</span>
      <span>{formatDate(row.end_date_time)}</span>
    </div>
  );
}

function BudgetCell({ row, t }: { row: ActivityRow; t: T }) {
  const share = budgetShare(row.budget_percentage_used);
  return (
    <div className="flex min-w-36 flex-col gap-1">
      <span>
        {money(row.budget)}
        <span className="text-xs text-default-500">
          {' ('}
          {money(row.budget_spend)}/{money(row.budget_remaining)})
        </span>
      </span>
      <div
        role="progressbar"
        aria-label={t('performance.coupon.budgetAria')}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={share}
        className="h-1 w-full overflow-hidden rounded-full bg-default-200"
      >
        <div className="h-full bg-danger" style={{ width: `${share}%` }} />
      </div>
    </div>
  );
}

function SettlementCell({ row }: { row: ActivityRow }) {
  const sums = row.settlementDiscounts ?? [];
  if (sums.length === 0) return <>{EMPTY_VALUE}</>;
  return (
    <div className="flex flex-col items-end">
      {sums.map((s) => (
        <span key={s.currency}>
          {formatAmount(s.amount, s.currency)} <span className="text-xs text-default-500">×{count(s.lines)}</span>
        </span>
      ))}
    </div>
  );
}

const end = { align: 'end' as const };

const shared = {
  site: (key: PerformanceTab, t: T): ColumnDef<ActivityRow> => ({
    id: 'site',
    header: t(`performance.${key}.cols.site`),
    cell: ({ row }) => <SiteCell row={row.original} />,
  }),
  product: (key: PerformanceTab, t: T): ColumnDef<ActivityRow> => ({
    id: 'product',
    header: t(`performance.${key}.cols.product`),
    meta: { width: 240 },
    cell: ({ row }) => <ProductCell row={row.original} t={t} />,
  }),
  time: (key: PerformanceTab, t: T): ColumnDef<ActivityRow> => ({
    id: 'time',
    header: t(`performance.${key}.cols.time`),
    cell: ({ row }) => <TimeCell row={row.original} />,
  }),
  currency: (key: PerformanceTab, t: T): ColumnDef<ActivityRow> => ({
    id: 'currency',
    header: t(`performance.${key}.cols.currency`),
    cell: ({ row }) => text(row.original.currency),
  }),
  settlement: (key: PerformanceTab, t: T): ColumnDef<ActivityRow> => ({
    id: 'settlement',
    header: t(`performance.${key}.cols.settlement`),
    meta: end,
    cell: ({ row }) => <SettlementCell row={row.original} />,
  }),
};

export const couponColumns = (t: T): ColumnDef<ActivityRow>[] => [
  shared.site('coupon', t),
  { id: 'couponid', header: t('performance.coupon.cols.couponid'), cell: ({ row }) => <ActivityCell id={row.original.couponid} row={row.original} t={t} /> },
  shared.product('coupon', t),
  shared.time('coupon', t),
  shared.currency('coupon', t),
  { id: 'budget', header: t('performance.coupon.cols.budget'), cell: ({ row }) => <BudgetCell row={row.original} t={t} /> },
  {
    id: 'discount_amount',
    header: t('performance.coupon.cols.discount'),
    meta: end,
    cell: ({ row }) => (
      <div className="flex flex-col items-end">
        <span>{money(row.original.discount_amount)}</span>
        <span className="text-xs text-default-500">{money(row.original.total_discount)}</span>
      </div>
    ),
  },
  { id: 'clips', header: t('performance.coupon.cols.clips'), meta: end, cell: ({ row }) => count(row.original.clips) },
  { id: 'redemptions', header: t('performance.coupon.cols.redemptions'), meta: end, cell: ({ row }) => count(row.original.redemptions) },
  { id: 'sales', header: t('performance.coupon.cols.sales'), meta: end, cell: ({ row }) => money(row.original.sales) },
  { id: 'refreshtime', header: t('performance.coupon.cols.refreshtime'), cell: ({ row }) => text(row.original.refreshtime) },
  shared.settlement('coupon', t),
];

export const promotionColumns = (t: T): ColumnDef<ActivityRow>[] => [
  shared.site('promotions', t),
  {
    id: 'promotionid',
    header: t('performance.promotions.cols.promotionid'),
    cell: ({ row }) => <ActivityCell id={row.original.promotionid} row={row.original} t={t} />,
  },
  { id: 'type', header: t('performance.promotions.cols.type'), cell: ({ row }) => text(row.original.type) },
  shared.product('promotions', t),
  shared.time('promotions', t),
  shared.currency('promotions', t),
  { id: 'status', header: t('performance.promotions.cols.status'), cell: ({ row }) => text(row.original.status) },
  { id: 'glance_views', header: t('performance.promotions.cols.glance_views'), meta: end, cell: ({ row }) => count(row.original.glance_views) },
  { id: 'units_sold', header: t('performance.promotions.cols.units_sold'), meta: end, cell: ({ row }) => count(row.original.units_sold) },
  { id: 'revenue', header: t('performance.promotions.cols.revenue'), meta: end, cell: ({ row }) => money(row.original.revenue) },
  shared.settlement('promotions', t),
];
