import { readUnconverted, type UnconvertedMoney } from '@/components/feedback/readUnconverted';
import { api } from '@/core/api/api';

/*
 * The calls of the four settlement reports. Each report loads its list and its summary together;
 * an empty search or filter is left out of the body, and the tax summary and the monthly list are
 * always asked with an empty body.
 */

const ERP = 'finance/erp';
export const REPORT_PAGE_SIZE = 20;

export type Amount = number | string | null | undefined;

export interface ShipmentRecord {
  id?: string;
  shipNo?: string | null;
  channelName?: string | null;
  carrierName?: string | null;
  totalQuantity?: number | string | null;
  freightAmount?: Amount;
  customsAmount?: Amount;
  freightCurrency?: string | null;
  status?: string | null;
  actualShipAt?: string | number | null;
  actualArrivalAt?: string | number | null;
}

export interface ShipmentSummary {
  shipmentCount: number | string;
  totalQuantity: number | string;
  totalFreight: Amount;
  totalCustoms: Amount;
  totalSettlement: Amount;
}

export interface LineRecord {
  id?: string;
  postedDate?: string | null;
  transactionType?: string | null;
  amountDescription?: string | null;
  amazonOrderId?: string | null;
  orderId?: string | null;
  sku?: string | null;
  asin?: string | null;
  marketplaceName?: string | null;
  amount?: Amount;
  currency?: string | null;
}

export interface TypeTotal {
  transactionType?: string | null;
  cnt?: number | string;
  total?: Amount;
}

export interface LineSummary {
  txCount: number | string;
  totalAmount: Amount;
  byType: TypeTotal[];
}

export interface SettlementRecord {
  id?: string;
  periodStart?: string | null;
  periodEnd?: string | null;
  amazonSettlementId?: string | null;
  settlementId?: string | null;
  marketplaceName?: string | null;
  totalAmount?: Amount;
  payoutAmount?: Amount;
  currency?: string | null;
  currencyCode?: string | null;
  status?: string | null;
}

export interface MonthRecord {
  id?: string | null;
  month?: string | null;
  marketplaceName?: string | null;
  settlementCount?: number | string;
  totalAmount?: Amount;
  payoutAmount?: Amount;
}

export const SHIPMENT_SUMMARY_DEFAULTS: ShipmentSummary = {
  shipmentCount: 0,
  totalQuantity: 0,
  totalFreight: '0',
  totalCustoms: '0',
  totalSettlement: '0',
};

export const LINE_SUMMARY_DEFAULTS: LineSummary = { txCount: 0, totalAmount: '0', byType: [] };

/** One load of a report: the page of rows, their total, what the cards (or the monthly table) show and the money they leave out. */
export interface ReportLoad<R, S> {
  records: R[];
  total: number;
  summary: S;
  unconverted: UnconvertedMoney[];
}

/** The two deferred types as the page offers and sends them, in every language. */
export const DEFERRED_TYPES = ['Refund', 'OtherTransaction'] as const;
export type DeferredType = (typeof DEFERRED_TYPES)[number];

type Body = Record<string, string | number | undefined>;

/** Only the fields that hold something. */
function present(body: Body): Record<string, string | number> {
  const out: Record<string, string | number> = {};
  for (const [key, value] of Object.entries(body)) if (value !== undefined && value !== '') out[key] = value;
  return out;
}

const records = <T,>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);
const count = (value: unknown) => (typeof value === 'number' ? value : 0);

/** A summary answer over its defaults; null (or anything not an object) gives the defaults back. */
export function withDefaults<S extends object>(answer: unknown, defaults: S): S {
  if (!answer || typeof answer !== 'object' || Array.isArray(answer)) return defaults;
  const merged = { ...defaults, ...(answer as Partial<S>) };
  for (const key of Object.keys(defaults) as (keyof S)[]) if (merged[key] === null || merged[key] === undefined) merged[key] = defaults[key];
  return merged;
}

async function list<R>(path: string, body: Body, signal?: AbortSignal) {
  const answer = await api.request<{ records?: unknown; total?: unknown } | null>(`${ERP}/${path}`, { method: 'POST', body: present(body), signal });
  return { records: records<R>(answer?.records), total: count(answer?.total) };
}

const post = (path: string, body: Body, signal?: AbortSignal) => api.request<unknown>(`${ERP}/${path}`, { method: 'POST', body: present(body), signal });

export const reportsApi = {
  async shipments(search: string, page: number, signal?: AbortSignal): Promise<ReportLoad<ShipmentRecord, ShipmentSummary>> {
    const [rows, summary] = await Promise.all([
      list<ShipmentRecord>('ship-settlement/list', { search, page, limit: REPORT_PAGE_SIZE }, signal),
      post('ship-settlement/summary', { search }, signal),
    ]);
    return { ...rows, summary: withDefaults(summary, SHIPMENT_SUMMARY_DEFAULTS), unconverted: readUnconverted(summary) };
  },

  async deferred(search: string, transactionType: string, page: number, signal?: AbortSignal): Promise<ReportLoad<LineRecord, LineSummary>> {
    const [rows, summary] = await Promise.all([
      list<LineRecord>('deferred-transactions/list', { search, transactionType, page, limit: REPORT_PAGE_SIZE }, signal),
      post('deferred-transactions/summary', { search, transactionType }, signal),
    ]);
    return { ...rows, summary: withDefaults(summary, LINE_SUMMARY_DEFAULTS), unconverted: readUnconverted(summary) };
  },

  async settlements(search: string, page: number, signal?: AbortSignal): Promise<ReportLoad<SettlementRecord, MonthRecord[]>> {
    const [rows, monthly] = await Promise.all([
      list<SettlementRecord>('settlement-summary/list', { search, page, limit: REPORT_PAGE_SIZE }, signal),
      post('settlement-summary/monthly', {}, signal),
    ]);
    return { ...rows, summary: records<MonthRecord>((monthly as { records?: unknown } | null)?.records), unconverted: readUnconverted(monthly) };
  },

  async taxes(search: string, page: number, signal?: AbortSignal): Promise<ReportLoad<LineRecord, LineSummary>> {
    const [rows, summary] = await Promise.all([
      list<LineRecord>('tax-report/list', { search, page, limit: REPORT_PAGE_SIZE }, signal),
      post('tax-report/summary', {}, signal),
    ]);
    return { ...rows, summary: withDefaults(summary, LINE_SUMMARY_DEFAULTS), unconverted: readUnconverted(summary) };
  },
};
