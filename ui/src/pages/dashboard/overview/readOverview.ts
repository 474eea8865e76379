import { readUnconverted, type UnconvertedMoney } from '@/components/feedback/readUnconverted';
import { readDecimal } from '@/components/format/readDecimal';

/*
 * The overview as the page draws it. Amounts arrive as numbers or decimal texts; a text is kept as
 * text so the amount formatter rounds what the service wrote, not a binary approximation of it.
 * Anything unreadable counts as 0; a field the service left out stays undefined where the page
 * shows something else for "absent" ("待接入", "—").
 */

/** A finite number, or a plain decimal text such as "-1234.5". */
export type Amount = number | string;

export interface DashboardAlert {
  kind: string;
  severity: string;
  title: string;
  detail: string;
}

export interface CashFlow {
  net: Amount;
  inflow: Amount;
  outflow: Amount;
  outflowNote?: string;
  receivable: Amount;
  aging: { d014: Amount; d1530: Amount; d3160: Amount; d60plus: Amount };
  dso?: number;
  cashBalance?: Amount;
  payable?: Amount;
  trend: { bucket: string; inflow: number; outflow: number; net: number }[];
}

export interface ProfitEntry {
  name: string;
  profit: number;
}

export interface FeeLine {
  transactionType?: string;
  amountType?: string;
  amount: Amount;
  count: number;
}

export interface ProfitHealth {
  revenue: Amount;
  grossProfit?: Amount;
  netProfit: Amount;
  netMargin?: number;
  opex?: Amount;
  trend: { bucket: string; revenue: number; expense: number; profit: number }[];
  buckets: { out_commission: number; out_adv: number; out_fba: number; out_refund: number; out_other: number };
  byShop: ProfitEntry[];
  byMarketplace: ProfitEntry[];
  feeBreakdown: FeeLine[];
}

export interface Settlement {
  totalAmount: Amount;
  payoutAmount: Amount;
  inTransit: Amount;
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

/** A number as it is; a numeric text without its separators or parentheses; 0 for anything else. */
export function readAmount(value: unknown): Amount {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  const read = readDecimal(value);
  if (!read) return 0;
  return `${read.negative ? '-' : ''}${read.whole}${read.fraction ? `.${read.fraction}` : ''}`;
}

const optionalAmount = (value: unknown): Amount | undefined => (absent(value) ? undefined : readAmount(value));

/** A finite number, or a numeric text read like an amount; 0 for anything else. */
export function readNumber(value: unknown): number {
  const read = Number(readAmount(value));
  return Number.isFinite(read) ? read : 0;
}

const optionalNumber = (value: unknown): number | undefined => (absent(value) ? undefined : readNumber(value));

/** Below zero once read, so "-0.00" is not flagged. */
export const isNegative = (amount: Amount) => readNumber(amount) < 0;

function readCashFlow(raw: Raw): CashFlow {
  const receivable = recordOf(raw.receivable);
  const aging = recordOf(receivable.aging);
  const outflow = recordOf(raw.outflow);
  return {
    net: readAmount(raw.net),
    inflow: readAmount(recordOf(raw.inflow).total),
    outflow: readAmount(outflow.total),
    outflowNote: textOf(outflow.note),
    receivable: readAmount(receivable.total),
    aging: { d014: readAmount(aging.d014), d1530: readAmount(aging.d1530), d3160: readAmount(aging.d3160), d60plus: readAmount(aging.d60plus) },
    dso: optionalNumber(raw.dso),
    cashBalance: optionalAmount(raw.cashBalance),
    payable: optionalAmount(raw.payable),
    trend: listOf(raw.trend).map((point) => ({
      bucket: String(point.bucket ?? ''),
      inflow: readNumber(point.inflow),
      outflow: readNumber(point.outflow),
      net: readNumber(point.net),
    })),
  };
}

const readEntries = (value: unknown, idKey: 'shopId' | 'marketplaceId'): ProfitEntry[] =>
  listOf(value).map((entry) => ({ name: textOf(entry.name) ?? String(entry[idKey] ?? ''), profit: readNumber(entry.profit) }));

function readProfitHealth(raw: Raw): ProfitHealth {
  const buckets = recordOf(raw.buckets);
  return {
    revenue: readAmount(raw.revenue),
    grossProfit: optionalAmount(raw.grossProfit),
    netProfit: readAmount(raw.netProfit),
    netMargin: optionalNumber(raw.netMargin),
    opex: optionalAmount(raw.opex),
    trend: listOf(raw.trend).map((point) => ({
      bucket: String(point.bucket ?? ''),
      revenue: readNumber(point.revenue),
      expense: readNumber(point.expense),
      profit: readNumber(point.profit),
    })),
    buckets: {
      out_commission: readNumber(buckets.out_commission),
      out_adv: readNumber(buckets.out_adv),
      out_fba: readNumber(buckets.out_fba),
      out_refund: readNumber(buckets.out_refund),
      out_other: readNumber(buckets.out_other),
    },
    byShop: readEntries(raw.byShop, 'shopId'),
    byMarketplace: readEntries(raw.byMarketplace, 'marketplaceId'),
    feeBreakdown: listOf(raw.feeBreakdown).map((line) => ({
      transactionType: textOf(line.transactionType),
      amountType: textOf(line.amountType),
      amount: readAmount(line.amount),
      count: readNumber(line.count),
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
      totalAmount: readAmount(settlement.totalAmount),
      payoutAmount: readAmount(settlement.payoutAmount),
      inTransit: readAmount(settlement.inTransit),
    },
  };
}
