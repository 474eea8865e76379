import { readUnconverted, type UnconvertedMoney } from '@/components/feedback/readUnconverted';
import { api } from '@/core/api/api';

/*
 * The receivable report's calls. Row amounts are numeric texts in the settlement's own currency;
 * the summary and its aging are in US dollars, converted by the service.
 */

const REPORT = 'finance/erp/receivable-report';

export interface ReceivableRow {
  id: string;
  amazonSettlementId?: string | null;
  settlementId?: string | null;
  marketplaceName?: string | null;
  periodEnd?: string | null;
  totalAmount?: number | string | null;
  payoutAmount?: number | string | null;
  outstanding?: number | string | null;
  currency?: string | null;
  currencyCode?: string | null;
  depositDate?: string | null;
  status?: string | null;
}

export interface ReceivableSummary {
  totalAmount: number | string;
  payoutAmount: number | string;
  outstanding: number | string;
  count: number;
  unpaidCount: number;
  aging: Record<string, number | string | null | undefined>;
  /** Settlements and payouts whose money has no rate for its day: counted, but left out of the amounts. */
  unconverted: UnconvertedMoney[];
}

export interface ReceivablePage {
  records: ReceivableRow[];
  total: number;
}

export const EMPTY_SUMMARY: ReceivableSummary = { totalAmount: '0', payoutAmount: '0', outstanding: '0', count: 0, unpaidCount: 0, aging: {}, unconverted: [] };

/** Reads the summary as the page shows it: anything missing takes its default. */
export function readSummary(answer: Partial<ReceivableSummary> | null | undefined): ReceivableSummary {
  if (!answer || typeof answer !== 'object') return EMPTY_SUMMARY;
  return {
    totalAmount: answer.totalAmount ?? EMPTY_SUMMARY.totalAmount,
    payoutAmount: answer.payoutAmount ?? EMPTY_SUMMARY.payoutAmount,
    outstanding: answer.outstanding ?? EMPTY_SUMMARY.outstanding,
    count: typeof answer.count === 'number' ? answer.count : 0,
    unpaidCount: typeof answer.unpaidCount === 'number' ? answer.unpaidCount : 0,
    aging: answer.aging && typeof answer.aging === 'object' ? answer.aging : {},
    unconverted: readUnconverted(answer),
  };
}

export const receivableApi = {
  async list(search: string, page: number, limit: number, signal?: AbortSignal): Promise<ReceivablePage> {
    const text = search.trim();
    const answer = await api.request<Partial<ReceivablePage> | null>(`${REPORT}/list`, {
      method: 'POST',
      body: { ...(text ? { search: text } : {}), page, limit },
      signal,
    });
    return {
      records: Array.isArray(answer?.records) ? answer.records : [],
      total: typeof answer?.total === 'number' ? answer.total : 0,
    };
  },
  async summary(signal?: AbortSignal): Promise<ReceivableSummary> {
    return readSummary(await api.request<Partial<ReceivableSummary> | null>(`${REPORT}/summary`, { method: 'POST', body: {}, signal }));
  },
};
