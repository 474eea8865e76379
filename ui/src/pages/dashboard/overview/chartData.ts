import type { CashFlow, ProfitEntry, ProfitHealth } from './readOverview';

export interface ChartPoint {
  name: string;
  value: number;
}

/** The ranking charts show at most this many entries, counted before the zero ones are dropped. */
export const RANKING_SIZE = 8;

/** The first entries as the service ranked them; an entry with no profit or loss has no bar to draw. */
export const profitRanking = (entries: ProfitEntry[]): ChartPoint[] =>
  entries
    .slice(0, RANKING_SIZE)
    .filter((entry) => entry.profit !== 0)
    .map((entry) => ({ name: entry.name, value: entry.profit }));

const FEE_BUCKETS: { key: keyof ProfitHealth['buckets']; name: string }[] = [
  { key: 'out_commission', name: '佣金' },
  { key: 'out_adv', name: '广告' },
  { key: 'out_fba', name: 'FBA配送' },
  { key: 'out_refund', name: '退货' },
  { key: 'out_other', name: '其他' },
];

/** Fees are outflows and arrive negative; the ring shows their sizes, without the empty ones. */
export const feeSlices = (buckets: ProfitHealth['buckets']): ChartPoint[] =>
  FEE_BUCKETS.map(({ key, name }) => ({ name, value: Math.abs(buckets[key]) })).filter((slice) => slice.value !== 0);

/** Bars in the currency, like every other chart's values; the buckets are held in cents. */
export const agingBars = (aging: CashFlow['aging']): ChartPoint[] => [
  { name: '0-14天', value: aging.d014 / 100 },
  { name: '15-30天', value: aging.d1530 / 100 },
  { name: '31-60天', value: aging.d3160 / 100 },
  { name: '60天+', value: aging.d60plus / 100 },
];
