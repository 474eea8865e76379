import type { BusinessScope } from '@/components/scopePicker/scopeRules';
import { api } from '@/core/api/api';

export type AnalysisDimension = 'overall' | 'order' | 'settlement' | 'sku';
export const ANALYSIS_DIMENSIONS: AnalysisDimension[] = ['overall', 'order', 'settlement', 'sku'];
export const ANALYSIS_PAGE_SIZE = 20;

/** An amount as the service sends it: a decimal text or a number. */
type Amount = string | number | null | undefined;

export interface AnalysisRow {
  id: string;
  dimKey?: string | null;
  displayName?: string | null;
  unitsSold?: number | null;
  salesAmount?: Amount;
  income?: Amount;
  expense?: Amount;
  profit?: Amount;
  recognizedProductCost?: Amount;
  afterProductCost?: Amount;
  unresolvedCostLines?: number | null;
}

export interface AnalysisSummary {
  currency?: string | null;
  income?: Amount;
  expense?: Amount;
  profit?: Amount;
  afterProductCost?: Amount;
  orderCount?: number | null;
  skuCount?: number | null;
  sourceLineCount?: number | null;
  catalogCostLines?: number | null;
  unresolvedCostLines?: number | null;
  missingRateLines?: number | null;
  undatedLines?: number | null;
}

export interface AnalysisQuery {
  fromDate: string;
  toDate: string;
  scope: BusinessScope;
}

export interface AnalysisListQuery extends AnalysisQuery {
  dimension: AnalysisDimension;
  unresolvedOnly: boolean;
  page: number;
}

const LIST = 'finance/erp/profit-analysis/list';
const SUMMARY = 'finance/erp/profit-analysis/summary';

export const profitAnalysisApi = {
  async list(
    { fromDate, toDate, scope, dimension, unresolvedOnly, page }: AnalysisListQuery,
    signal?: AbortSignal,
  ): Promise<{ records: AnalysisRow[]; total: number }> {
    const answer = await api.post<{ records?: AnalysisRow[] | null; total?: number | null } | null>(
      LIST,
      { fromDate, toDate, scope, dimension, unresolvedOnly, page, limit: ANALYSIS_PAGE_SIZE },
      signal,
    );
    return { records: Array.isArray(answer?.records) ? answer.records : [], total: Number(answer?.total ?? 0) || 0 };
  },
  summary: ({ fromDate, toDate, scope }: AnalysisQuery, signal?: AbortSignal) =>
    api.post<AnalysisSummary | null>(SUMMARY, { fromDate, toDate, scope }, signal),
};
