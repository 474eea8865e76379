import { api } from '@/core/api/api';
import type { ReportPage } from '@/core/query/usePagedReport';

/* The performance overview's two lists: Amazon coupons and promotions, amounts as numeric texts. */

export type PerformanceTab = 'coupon' | 'promotions';

export interface ActivityProduct {
  image?: string | null;
  asin?: string | null;
  sku?: string | null;
  afnWarehouseQuantity?: number | string | null;
}

/** What the imported settlements carry under the activity's id, per currency. */
export interface SettlementDiscount {
  currency: string;
  amount: string;
  lines: number;
}

export interface ActivityRow {
  id: string;
  groupid?: string | null;
  groupname?: string | null;
  marketplaceid?: string | null;
  marketname?: string | null;
  discount_type?: string | null;
  name?: string | null;
  asindetail?: ActivityProduct[] | null;
  start_date_time?: string | null;
  end_date_time?: string | null;
  currency?: string | null;
  couponid?: string | null;
  budget?: number | string | null;
  budget_spend?: number | string | null;
  budget_remaining?: number | string | null;
  budget_percentage_used?: number | null;
  discount_amount?: number | string | null;
  total_discount?: number | string | null;
  clips?: number | null;
  redemptions?: number | null;
  sales?: number | string | null;
  refreshtime?: string | null;
  promotionid?: string | null;
  type?: string | null;
  status?: string | null;
  glance_views?: number | null;
  units_sold?: number | null;
  revenue?: number | string | null;
  settlementDiscounts?: SettlementDiscount[] | null;
}

export interface PerformanceFilter {
  groupid: string;
  marketplaceid: string;
  search: string;
}

export const EMPTY_FILTER: PerformanceFilter = { groupid: '', marketplaceid: '', search: '' };
export const PERFORMANCE_PAGE_SIZE = 20;

/** The body of a load: each filter trimmed, and left out when nothing is left of it. */
export function performanceBody(filter: PerformanceFilter, page: number): Record<string, string | number> {
  const body: Record<string, string | number> = { currentpage: page, pagesize: PERFORMANCE_PAGE_SIZE };
  for (const key of ['groupid', 'marketplaceid', 'search'] as const) {
    const value = filter[key].trim();
    if (value) body[key] = value;
  }
  return body;
}

export const performanceApi = {
  async list(tab: PerformanceTab, filter: PerformanceFilter, page: number, signal?: AbortSignal): Promise<ReportPage<ActivityRow>> {
    const answer = await api.request<{ records?: unknown; total?: unknown } | null>(`finance/erp/rpt/performance/${tab}/list`, {
      method: 'POST',
      body: performanceBody(filter, page),
      signal,
    });
    const records = Array.isArray(answer?.records) ? (answer.records as Omit<ActivityRow, 'id'>[]) : [];
    return {
      // An activity's id is unique only within its tab, and may be absent: a row is its place in the list.
      records: records.map((r, i) => ({ ...r, id: String((page - 1) * PERFORMANCE_PAGE_SIZE + i) })),
      total: typeof answer?.total === 'number' ? answer.total : 0,
    };
  },
};
