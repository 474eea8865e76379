import { readUnconverted, type UnconvertedMoney } from '@/components/feedback/readUnconverted';
import { api } from '@/core/api/api';
import type { ReportPage } from '@/core/query/usePagedReport';

/* The brand analysis's calls: figures per brand, amounts as numeric texts in US dollars. */

const REPORT = 'finance/erp/brand-analysis';

export interface BrandRow {
  id: string;
  brand?: string | null;
  skuCount?: number | null;
  orderCount?: number | null;
  income?: number | string | null;
  expense?: number | string | null;
  profit?: number | string | null;
}

export interface BrandSummary {
  income: number | string;
  expense: number | string;
  profit: number | string;
  brandCount: number;
  unconverted: UnconvertedMoney[];
}

export const EMPTY_BRAND_SUMMARY: BrandSummary = { income: '0', expense: '0', profit: '0', brandCount: 0, unconverted: [] };

/** The summary as the page shows it: anything missing, or a null answer, takes its default. */
export function readBrandSummary(answer: Partial<BrandSummary> | null | undefined): BrandSummary {
  if (!answer || typeof answer !== 'object') return EMPTY_BRAND_SUMMARY;
  return {
    income: answer.income ?? EMPTY_BRAND_SUMMARY.income,
    expense: answer.expense ?? EMPTY_BRAND_SUMMARY.expense,
    profit: answer.profit ?? EMPTY_BRAND_SUMMARY.profit,
    brandCount: typeof answer.brandCount === 'number' ? answer.brandCount : 0,
    unconverted: readUnconverted(answer),
  };
}

export const brandAnalysisApi = {
  async list(page: number, limit: number, signal?: AbortSignal): Promise<ReportPage<BrandRow>> {
    const answer = await api.request<{ records?: unknown; total?: unknown } | null>(`${REPORT}/list`, { method: 'POST', body: { page, limit }, signal });
    const records = Array.isArray(answer?.records) ? (answer.records as Omit<BrandRow, 'id'>[]) : [];
    return {
      // The service names no id, and a brand may be blank: a row is its place in the whole list.
      records: records.map((r, i) => ({ ...r, id: String((page - 1) * limit + i) })),
      total: typeof answer?.total === 'number' ? answer.total : 0,
    };
  },
  async summary(signal?: AbortSignal): Promise<BrandSummary> {
    return readBrandSummary(await api.request<Partial<BrandSummary> | null>(`${REPORT}/summary`, { method: 'POST', body: {}, signal }));
  },
};
