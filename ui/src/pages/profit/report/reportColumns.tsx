import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { cn } from '@/components/ui/cn';
import type { Figures, ProfitRow, ReportView } from './profitReportApi';
import { FIGURE_KEYS, figureText, hasTotals, isLoss, shown, totalText } from './reportCells';

export type Row = ProfitRow & { id: string };

export const FIRST_COLUMN_WIDTH = 260;
export const FIGURE_COLUMN_WIDTH = 110;

const firstColKey = (view: ReportView) => (view === 'sku' ? 'default' : view);

const names = (value: unknown) => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);
const count = (value: unknown) => (typeof value === 'number' ? value : 0);

/** What a row sums when it is more than one listing, marketplace or store, and their names for the hover. */
export function sumsOf(row: ProfitRow): { listings: number; markets: number; stores: number; names: string } | undefined {
  const listings = count(row.listingCount), markets = count(row.marketplaceCount), stores = count(row.storeCount);
  if (listings <= 1 && markets <= 1 && stores <= 1) return undefined;
  return { listings, markets, stores, names: [...names(row.listings), ...names(row.marketplaces)].join('\n') };
}

function ProductCell({ row, view, t }: { row: ProfitRow; view: ReportView; t: TFunction<'profit'> }) {
  const place = [row.groupname, row.marketname].filter((part) => part && part.trim()).join('-');
  const sums = sumsOf(row);
  const lines: Record<'sku' | 'msku' | 'asin' | 'parentasin', [string, string, string]> = {
    sku: [shown(row.sku), shown(row.pname), t('report.skuSubAsin', { asin: shown(row.asin), group: row.groupname ?? '', market: row.marketname ?? '' })],
    msku: [shown(row.msku), shown(row.mname), t('report.ownerLabel', { name: shown(row.ownername) })],
    asin: [shown(row.asin), shown(row.pname), place],
    parentasin: [shown(row.parentasin), shown(row.pname), place],
  };
  const [main, second, one] = lines[view as keyof typeof lines];
  // A local SKU, ASIN or parent sums all its listings: never name one of them as if it were the row.
  const third = sums ? t('report.sumsListings', { listings: sums.listings, markets: sums.markets, stores: sums.stores }) : one;
  return (
    <div className="flex items-center gap-2">
      {row.image ? (
        <img src={row.image} alt="" className="size-10 shrink-0 rounded object-cover" />
      ) : (
        <span className="size-10 shrink-0 rounded bg-default-200" aria-hidden />
      )}
      <div className="min-w-0 text-xs leading-5">
        <p className="truncate text-sm font-medium text-foreground">{main}</p>
        <p className="truncate text-default-600">{second}</p>
        <p className="truncate text-default-500" title={sums?.names}>
          {third}
        </p>
      </div>
    </div>
  );
}

/** The first column per view, then every figure right-aligned; with totals, each column's total at its foot. */
export function reportColumns(t: TFunction<'profit'>, view: ReportView, totals?: Figures | null): ColumnDef<Row>[] {
  const shownTotals = hasTotals(totals) ? totals : undefined;
  const first: ColumnDef<Row> = {
    id: 'first',
    header: t(`report.firstCol.${firstColKey(view)}`),
    footer: shownTotals ? t('report.summaryLabel') : undefined,
    meta: { width: FIRST_COLUMN_WIDTH },
    // The cell holds its width: beside forty figure columns the table would squeeze a store's name.
    cell: ({ row }) => (
      <div className="w-[236px]">
        {view === 'categoryid' ? (
          row.original.categoryname || t('report.noLocalCategory')
        ) : view === 'groupid' ? (
          shown(row.original.groupname)
        ) : (
          <ProductCell row={row.original} view={view} t={t} />
        )}
      </div>
    ),
  };
  return [
    first,
    ...FIGURE_KEYS.map(
      (key): ColumnDef<Row> => ({
        id: key,
        header: t(`report.cols.${key}`),
        footer: shownTotals ? totalText(shownTotals, key) : undefined,
        meta: { width: FIGURE_COLUMN_WIDTH, align: 'end' },
        cell: ({ row }) => {
          const text = figureText(row.original, key);
          if (key === 'local_price' && count(row.original.withoutCost) > 0)
            return (
              <span className="text-warning-700" title={t('report.noCostMark')}>
                {text} <span aria-label={t('report.noCostMark')}>!</span>
              </span>
            );
          return key === 'profit' ? <span className={cn(isLoss(row.original.profit) && 'text-danger')}>{text}</span> : text;
        },
      }),
    ),
  ];
}
