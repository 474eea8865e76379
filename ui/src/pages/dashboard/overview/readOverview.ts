import { readUnconverted, type UnconvertedMoney } from '@/components/feedback/readUnconverted';
import { centsOf, numberOf } from '@/core/money/money';

/*
 * The overview as the page draws it. Money is read into integer cents, as everywhere in the interface;
 * the charts' points and the counts are plain numbers. Anything unreadable counts as 0; a field the
 * service left out stays undefined where the page shows something else for "absent" ("待接入", "—").
 */

/** Money in integer cents. */
export type Cents = number;

export interface DashboardAlert {
  kind: string;
  severity: string;
  title: string;
  detail: string;
}

export interface CashFlow {
  net: Cents;
  inflow: Cents;
  outflow: Cents;
  outflowNote?: string;
  receivable: Cents;
  aging: { d014: Cents; d1530: Cents; d3160: Cents; d60plus: Cents };
  dso?: number;
  cashBalance?: Cents;
  payable?: Cents;
  trend: { bucket: string; inflow: number; outflow: number; net: number }[];
}

export interface ProfitEntry {
  name: string;
  profit: number;
}

export interface FeeLine {
  transactionType?: string;
  amountType?: string;
  amount: Cents;
  count: number;
}

export interface ProfitHealth {
  revenue: Cents;
  grossProfit?: Cents;
  netProfit: Cents;
  netMargin?: number;
  opex?: Cents;
  trend: { bucket: string; revenue: number; expense: number; profit: number }[];
  buckets: { out_commission: number; out_adv: number; out_fba: number; out_refund: number; out_other: number };
  byShop: ProfitEntry[];
  byMarketplace: ProfitEntry[];
  feeBreakdown: FeeLine[];
}

export interface Settlement {
  totalAmount: Cents;
  payoutAmount: Cents;
  inTransit: Cents;
}

export interface DashboardOverview {
  currency?: string;
  note?: string;
  /** Money the figures leave out for want of a rate. */
  unconverted: UnconvertedMoney[];
  alerts: DashboardAlert[];
  cashFlow?: CashFlow;
  profitHealth: ProfitHealth;
  settlement?: Settlement;
}

type Raw = Record<string, unknown>;

const isRecord = (value: unknown): value is Raw => typeof value === 'object' && value !== null && !Array.isArray(value);
const recordOf = (value: unknown): Raw => (isRecord(value) ? value : {});
const listOf = (value: unknown): Raw[] => (Array.isArray(value) ? value.filter(isRecord) : []);
const absent = (value: unknown) => value === undefined || value === null;
const textOf = (value: unknown): string | undefined =>
  typeof value === 'string' && value.trim() ? value : typeof value === 'number' && Number.isFinite(value) ? String(value) : undefined;

const optionalCents = (value: unknown): Cents | undefined => (absent(value) ? undefined : centsOf(value));
const optionalNumber = (value: unknown): number | undefined => (absent(value) ? undefined : numberOf(value));

function readCashFlow(raw: Raw): CashFlow {
  const receivable = recordOf(raw.receivable);
  const aging = recordOf(receivable.aging);
  const outflow = recordOf(raw.outflow);
  return {
    net: centsOf(raw.net),
    inflow: centsOf(recordOf(raw.inflow).total),
    outflow: centsOf(outflow.total),
    outflowNote: textOf(outflow.note),
    receivable: centsOf(receivable.total),
    aging: { d014: centsOf(aging.d014), d1530: centsOf(aging.d1530), d3160: centsOf(aging.d3160), d60plus: centsOf(aging.d60plus) },
    dso: optionalNumber(raw.dso),
    cashBalance: optionalCents(raw.cashBalance),
    payable: optionalCents(raw.payable),
    trend: listOf(raw.trend).map((point) => ({
      bucket: String(point.bucket ?? ''),
      inflow: numberOf(point.inflow),
      outflow: numberOf(point.outflow),
      net: numberOf(point.net),
    })),
  };
}

const readEntries = (value: unknown, idKey: 'shopId' | 'marketplaceId'): ProfitEntry[] =>
  listOf(value).map((entry) => ({ name: textOf(entry.name) ?? String(entry[idKey] ?? ''), profit: numberOf(entry.profit) }));

function readProfitHealth(raw: Raw): ProfitHealth {
  const buckets = recordOf(raw.buckets);
  return {
    revenue: centsOf(raw.revenue),
    grossProfit: optionalCents(raw.grossProfit),
    netProfit: centsOf(raw.netProfit),
    netMargin: optionalNumber(raw.netMargin),
    opex: optionalCents(raw.opex),
    trend: listOf(raw.trend).map((point) => ({
      bucket: String(point.bucket ?? ''),
      revenue: numberOf(point.revenue),
      expense: numberOf(point.expense),
      profit: numberOf(point.profit),
    })),
    buckets: {
      out_commission: numberOf(buckets.out_commission),
      out_adv: numberOf(buckets.out_adv),
      out_fba: numberOf(buckets.out_fba),
      out_refund: numberOf(buckets.out_refund),
      out_other: numberOf(buckets.out_other),
    },
    byShop: readEntries(raw.byShop, 'shopId'),
    byMarketplace: readEntries(raw.byMarketplace, 'marketplaceId'),
    feeBreakdown: listOf(raw.feeBreakdown).map((line) => ({
      transactionType: textOf(line.transactionType),
      amountType: textOf(line.amountType),
      amount: centsOf(line.amount),
      count: numberOf(line.count),
    })),
  };
}

const SECTIONS = ['meta', 'alerts', 'cashFlow', 'profitHealth', 'settlement'];

/** The page's overview, or undefined when the answer holds none of its parts (the page then shows its empty text). */
export function readOverview(answer: unknown): DashboardOverview | undefined {
  if (!isRecord(answer) || !SECTIONS.some((key) => !absent(answer[key]))) return undefined;
  const meta = recordOf(answer.meta);
  const settlement = isRecord(answer.settlement) ? answer.settlement : undefined;
  return {
    currency: textOf(meta.currency),
    note: textOf(meta.note),
    unconverted: readUnconverted(answer),
    alerts: listOf(answer.alerts).map((alert) => ({
      kind: String(alert.kind ?? ''),
      severity: String(alert.severity ?? ''),
      title: String(alert.title ?? ''),
      detail: String(alert.detail ?? ''),
    })),
    cashFlow: isRecord(answer.cashFlow) ? readCashFlow(answer.cashFlow) : undefined,
    profitHealth: readProfitHealth(recordOf(answer.profitHealth)),
    settlement: settlement && {
      totalAmount: centsOf(settlement.totalAmount),
      payoutAmount: centsOf(settlement.payoutAmount),
      inTransit: centsOf(settlement.inTransit),
    },
  };
}
