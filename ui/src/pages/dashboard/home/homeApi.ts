import { api } from '@/core/api/api';

/*
 * The overview's calls, read-only. Amounts arrive as numbers or numeric texts; the figures are
 * worked out from these answers in homeFigures.ts.
 */

/** One day of the fund journal over every account: its sums and the balance at its end. */
export interface RecentDay {
  createtime: string;
  insum?: number | string | null;
  outsum?: number | string | null;
  balance?: number | string | null;
}

export interface AccountBalance {
  balance?: number | string | null;
  currency?: string | null;
}

export interface MonthTotals {
  insum?: number | string | null;
  outsum?: number | string | null;
}

export interface PeriodEntry {
  isCurrent?: number | string | null;
  periodName?: string | null;
  periodStatus?: number | string | null;
}

export const RECENT_DAYS = 8;

const listOf = <T>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);
const objectOf = (answer: unknown): Record<string, unknown> =>
  answer && typeof answer === 'object' && !Array.isArray(answer) ? (answer as Record<string, unknown>) : {};

/** The period list as the answer itself, else its `rows`, else its `data`. */
export function periodsOf(answer: unknown): PeriodEntry[] {
  if (Array.isArray(answer)) return answer as PeriodEntry[];
  const { rows, data } = objectOf(answer);
  return Array.isArray(rows) ? (rows as PeriodEntry[]) : listOf<PeriodEntry>(data);
}

export const homeApi = {
  accounts: async (signal?: AbortSignal) => listOf<AccountBalance>(await api.request('finance/erp/account/getAccountAll', { signal })),
  /** This month's income and expense over every account. */
  monthTotals: async (signal?: AbortSignal): Promise<MonthTotals> =>
    objectOf(await api.request('finance/erp/journal/outinsum', { method: 'POST', body: {}, signal })),
  /** Only the count matters: one row of the vouchers submitted and waiting for a reviewer (status 1). */
  pendingReviewTotal: async (signal?: AbortSignal): Promise<unknown> =>
    objectOf(await api.request('finance/accounting/vouchers/list', { query: { pageNum: 1, pageSize: 1, voucherStatus: 1 }, signal })).total,
  periods: async (signal?: AbortSignal) => periodsOf(await api.request('finance/accounting/periods/list', { query: { pageNum: 1, pageSize: 1000 }, signal })),
  /** The newest days first; the journal takes its page size as `limit`. */
  recentDays: async (signal?: AbortSignal) =>
    listOf<RecentDay>(objectOf(await api.request('finance/erp/journal/list', { method: 'POST', body: { page: 1, limit: RECENT_DAYS }, signal })).records),
};
