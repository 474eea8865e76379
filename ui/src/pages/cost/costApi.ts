import { api } from '@/core/api/api';

/* The cost pages' calls: batches, cost adjustments, the diagnosis and the inventory value. Amounts are numeric texts (CNY unless a currency says otherwise). */

export const COST_PAGE_SIZE = 20;
export const DIAGNOSIS_LIMIT = 200;

export interface BatchRow {
  id: string;
  batchNo?: string | null;
  skuCode?: string | null;
  skuName?: string | null;
  quantity?: number | null;
  unitCost?: string | number | null;
  value?: string | number | null;
  expiryDate?: string | null;
  inboundTime?: string | null;
}
export interface BatchSummary {
  batches: number;
  quantity: number;
  value: string;
}
export const EMPTY_BATCH_SUMMARY: BatchSummary = { batches: 0, quantity: 0, value: '0' };

export type AdjustmentType = 'opening' | 'manual';
export interface AdjustmentRow {
  id: string;
  skuCode?: string | null;
  adjustmentType?: string | null;
  amount?: string | number | null;
  currencyCode?: string | null;
  reason?: string | null;
  effectiveDate?: string | null;
  updatedAt?: string | null;
}
export interface AdjustmentSave {
  id?: string;
  skuCode: string;
  adjustmentType: AdjustmentType;
  amount: number;
  currencyCode?: string;
  reason?: string;
  effectiveDate: string;
}

export type IssueType = 'missing_cost' | 'negative_cost' | 'batch_without_cost' | 'sold_without_cost';
export interface CostIssue {
  id: string;
  type: string;
  skuCode?: string | null;
  skuName?: string | null;
  costPrice?: string | number | null;
  quantity?: number | null;
  message?: string | null;
}
export interface DiagnosisSummary {
  missingCost: number;
  negativeCost: number;
  batchWithoutCost: number;
  soldWithoutCost: number;
  total: number;
}
export const EMPTY_DIAGNOSIS_SUMMARY: DiagnosisSummary = { missingCost: 0, negativeCost: 0, batchWithoutCost: 0, soldWithoutCost: 0, total: 0 };

export type WarehouseTab = 'self' | 'fba';
export interface ValueFilter {
  byday: string;
  sku: string;
  warehouseid: string;
  groupid: string;
  marketplaceid: string;
}
export interface ValueRow {
  id: string;
  image?: string | null;
  name?: string | null;
  sku?: string | null;
  quantity?: number | null;
  inbound?: number | null;
  fulfillable?: number | null;
  reserved?: number | null;
  price?: string | number | null;
  totalprice?: string | number | null;
  otherFeer?: string | number | null;
  inpasscost?: string | number | null;
  inpasspay?: string | number | null;
  firstLegCharges?: string | number | null;
  remark?: string | null;
  summary?: Record<string, unknown> | null;
}

const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);
const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const withIds = <T extends object>(rows: T[], offset: number) => rows.map((r, i) => ({ ...r, id: String(offset + i) }));

/** The body of a value load: the day (today when empty) and each filter of the tab trimmed, left out when empty. */
export function valueBody(tab: WarehouseTab, filter: ValueFilter, today: string): Record<string, string | boolean> {
  const byday = filter.byday || today;
  const body: Record<string, string | boolean> = { byday, today: byday === today };
  const keys = tab === 'self' ? (['sku', 'warehouseid'] as const) : (['sku', 'groupid', 'marketplaceid'] as const);
  for (const key of keys) {
    const value = filter[key].trim();
    if (value) body[key] = value;
  }
  return body;
}

const VALUE_PATHS: Record<WarehouseTab, { list: string; export: string }> = {
  self: { list: 'finance/erp/inventory/report/inventoryCost', export: 'finance/erp/inventory/report/inventoryCostExport' },
  fba: { list: 'finance/erp/inventory/report/inventoryCostFBA', export: 'finance/erp/inventory/report/inventoryCostFBAExport' },
};

export const costApi = {
  async batches(search: string, page: number, signal?: AbortSignal) {
    const body: Record<string, string | number> = { page, limit: COST_PAGE_SIZE };
    if (search.trim()) body.search = search.trim();
    const answer = await api.request<{ records?: unknown; summary?: Partial<BatchSummary> | null } | null>('finance/cost/batch-cost/list', {
      method: 'POST',
      body,
      signal,
    });
    return {
      records: withIds(list<Omit<BatchRow, 'id'>>(answer?.records), (page - 1) * COST_PAGE_SIZE),
      summary: answer?.summary ? { ...EMPTY_BATCH_SUMMARY, ...answer.summary } : EMPTY_BATCH_SUMMARY,
    };
  },

  async adjustments(search: string, type: AdjustmentType | '', page: number, signal?: AbortSignal) {
    const body: Record<string, string | number> = { page, limit: COST_PAGE_SIZE };
    if (search.trim()) body.skuCode = search.trim();
    if (type) body.adjustmentType = type;
    const answer = await api.request<{ records?: unknown; total?: unknown } | null>('finance/cost/opening-adjustment/list', {
      method: 'POST',
      body,
      signal,
    });
    const records = list<AdjustmentRow & { id?: unknown }>(answer?.records).map((r, i) => ({ ...r, id: String(r.id ?? `row-${i}`) }));
    return { records, total: count(answer?.total) };
  },

  saveAdjustment(adjustment: AdjustmentSave) {
    return api.request<unknown>('finance/cost/opening-adjustment/save', { method: 'POST', body: adjustment });
  },

  async diagnosis(signal?: AbortSignal) {
    const answer = await api.request<{ issues?: unknown; summary?: Partial<DiagnosisSummary> | null } | null>('finance/cost/diagnosis/list', {
      method: 'POST',
      body: { limit: DIAGNOSIS_LIMIT },
      signal,
    });
    return {
      issues: withIds(list<Omit<CostIssue, 'id'>>(answer?.issues), 0),
      summary: answer?.summary ? { ...EMPTY_DIAGNOSIS_SUMMARY, ...answer.summary } : EMPTY_DIAGNOSIS_SUMMARY,
    };
  },

  async values(tab: WarehouseTab, filter: ValueFilter, today: string, page: number, signal?: AbortSignal) {
    const answer = await api.request<{ records?: unknown; total?: unknown } | null>(VALUE_PATHS[tab].list, {
      method: 'POST',
      body: { ...valueBody(tab, filter, today), currentpage: page, pagesize: COST_PAGE_SIZE },
      signal,
    });
    return { records: withIds(list<Omit<ValueRow, 'id'>>(answer?.records), (page - 1) * COST_PAGE_SIZE), total: count(answer?.total) };
  },

  exportValues(tab: WarehouseTab, filter: ValueFilter, today: string, fileName: string) {
    return api.download(VALUE_PATHS[tab].export, valueBody(tab, filter, today), fileName);
  },
};
