import { readUnconverted, type UnconvertedMoney } from '@/components/feedback/readUnconverted';
import { api } from '@/core/api/api';
import type { ReportPage } from '@/core/query/usePagedReport';

/* The fee source report's calls: Amazon's fees by kind of settlement line, amounts as numeric texts in US dollars. */

const REPORT = 'finance/erp/fee-source-report';

export interface FeeSourceRow {
  id: string;
  transactionType?: string | null;
  cnt?: number | null;
  avg?: number | string | null;
  total?: number | string | null;
}

export interface TopFeeSource {
  transactionType?: string | null;
  total?: number | string | null;
}

export interface FeeSourceSummary {
  totalFee: number | string;
  totalIncome: number | string;
  txCount: number;
  top: TopFeeSource[];
  unconverted: UnconvertedMoney[];
}

export const EMPTY_FEE_SOURCE_SUMMARY: FeeSourceSummary = { totalFee: '0', totalIncome: '0', txCount: 0, top: [], unconverted: [] };

/** The summary as the page shows it: anything missing, or a null answer, takes its default. */
export function readFeeSourceSummary(answer: Partial<FeeSourceSummary> | null | undefined): FeeSourceSummary {
  if (!answer || typeof answer !== 'object') return EMPTY_FEE_SOURCE_SUMMARY;
  return {
    totalFee: answer.totalFee ?? EMPTY_FEE_SOURCE_SUMMARY.totalFee,
    totalIncome: answer.totalIncome ?? EMPTY_FEE_SOURCE_SUMMARY.totalIncome,
    txCount: typeof answer.txCount === 'number' ? answer.txCount : 0,
    top: Array.isArray(answer.top) ? answer.top : [],
    unconverted: readUnconverted(answer),
  };
}

export const feeSourceApi = {
  async list(page: number, limit: number, signal?: AbortSignal): Promise<ReportPage<FeeSourceRow>> {
    const answer = await api.request<{ records?: unknown; total?: unknown } | null>(`${REPORT}/list`, { method: 'POST', body: { page, limit }, signal });
    const records = Array.isArray(answer?.records) ? (answer.records as Omit<FeeSourceRow, 'id'>[]) : [];
    return {
      // The service names no id: a row is its place in the whole list.
      records: records.map((r, i) => ({ ...r, id: String((page - 1) * limit + i) })),
      total: typeof answer?.total === 'number' ? answer.total : 0,
    };
  },
  async summary(signal?: AbortSignal): Promise<FeeSourceSummary> {
    return readFeeSourceSummary(await api.request<Partial<FeeSourceSummary> | null>(`${REPORT}/summary`, { method: 'POST', body: {}, signal }));
  },
};
