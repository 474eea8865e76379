import { api } from '@/core/api/api';

const PERIODS = 'finance/accounting/periods';
const CLOSING = 'finance/accounting/closing';

/** An accounting period as the finance service returns it. */
export interface PeriodRecord {
  periodId: string | number;
  periodCode: string;
  periodName: string;
  startDate?: string | null;
  endDate?: string | null;
  periodStatus?: number | null;
  isCurrent?: number | null;
  reopenReason?: string | null;
}

export type MonthEndKind = 'cost_of_goods' | 'revaluation' | 'profit_and_loss';
export type MonthEndState = 'posted' | 'unposted' | 'missing' | 'notNeeded' | 'noRate';

export interface ChecklistVoucher {
  voucherId: string;
  voucherLabel: string;
  voucherStatus: number;
}

/** What the service checks before a month is closed; `ok` false is an item that fails. */
export interface ClosingChecklist {
  periodId: string;
  periodCode: string;
  periodName: string;
  startDate: string;
  endDate: string;
  failing: number;
  unpostedVouchers: { ok: boolean; count: number; statuses: number[]; vouchers: ChecklistVoucher[] };
  settlements: { ok: boolean; count: number; month: string };
  rates: { ok: boolean; missing: { currency: string; days: string[] }[] };
  monthEnd: { ok: boolean; vouchers: { kind: MonthEndKind; state: MonthEndState; voucher: ChecklistVoucher | null }[] };
  /** Not compared here: the funds side's own call (`checkedBy`) compares fund accounts with their subjects. */
  funds: { ok: boolean | null; available: boolean; checkedBy?: string };
}

/** The fund accounts against their subjects for a month: accounts that disagree, and documents not yet in the books. */
export interface FundsCheck {
  disagreeing: number;
  unbooked: number;
}

/** A month-end voucher generated: none when there was nothing to book; the unposted one it replaced, if any. */
export interface GeneratedVoucher {
  voucherId: string | null;
  voucherLabel: string | null;
  replacedLabel: string | null;
}

const GENERATE_PATH: Record<MonthEndKind, string> = {
  cost_of_goods: 'costOfGoods',
  revaluation: 'revaluation',
  profit_and_loss: 'profit-and-loss',
};

export interface PeriodBody {
  periodId: string | number | null;
  periodCode: string;
  periodName: string;
  startDate: string;
  endDate: string;
}

/** A bare array, else its `rows`, else its `data`; any other answer is an empty list. */
export function periodListOf(answer: unknown): PeriodRecord[] {
  if (Array.isArray(answer)) return answer as PeriodRecord[];
  const wrapped = answer as { rows?: unknown; data?: unknown } | null;
  if (Array.isArray(wrapped?.rows)) return wrapped.rows as PeriodRecord[];
  if (Array.isArray(wrapped?.data)) return wrapped.data as PeriodRecord[];
  return [];
}

/** The record itself, or its `data` member when it has one. */
export function recordOf<T>(answer: unknown): T {
  const wrapped = answer as { data?: unknown } | null;
  return (wrapped && typeof wrapped === 'object' && 'data' in wrapped ? wrapped.data : answer) as T;
}

export const periodsApi = {
  async list(signal?: AbortSignal): Promise<PeriodRecord[]> {
    return periodListOf(await api.request(`${PERIODS}/list`, { query: { pageNum: 1, pageSize: 1000 }, signal }));
  },
  async detail(periodId: string | number): Promise<PeriodRecord> {
    return recordOf<PeriodRecord>(await api.get(`${PERIODS}/${encodeURIComponent(String(periodId))}`));
  },
  save: (body: PeriodBody) => (body.periodId === null ? api.post(PERIODS, body) : api.put(PERIODS, body)),
  remove: (periodId: string | number) => api.delete(`${PERIODS}/${encodeURIComponent(String(periodId))}`),
  close: (period: string) => api.get(`${PERIODS}/closing`, { period }),
  reopen: (period: string, reason: string) => api.get(`${PERIODS}/unclosing`, { period, reason }),
  /** How many months were added: 0 when the year was there already. */
  async initYear(year: number): Promise<number | null> {
    const answer = await api.get<{ added?: unknown } | null>(`${PERIODS}/initByYear`, { year });
    return typeof answer?.added === 'number' ? answer.added : null;
  },
  export: () => api.download(`${PERIODS}/export`, {}, 'fin-accounting-periods.xlsx'),
  checklist: (periodId: string, signal?: AbortSignal) =>
    api.request<ClosingChecklist>(`${CLOSING}/checklist`, { query: { periodId }, signal }),
  /** The funds side's own comparison, read as it answers; the checklist does not make it. */
  async fundsCheck(month: string, signal?: AbortSignal): Promise<FundsCheck> {
    const answer = await api.request<{ disagreeing?: unknown; unbooked?: unknown } | null>('finance/erp/fund-books/check', { query: { month }, signal });
    const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : Number.NaN);
    const check = { disagreeing: count(answer?.disagreeing), unbooked: count(answer?.unbooked) };
    if (Number.isNaN(check.disagreeing) || Number.isNaN(check.unbooked)) throw new Error('fund-books/check');
    return check;
  },
  generate: (kind: MonthEndKind, periodId: string) => api.post<GeneratedVoucher>(`${CLOSING}/${GENERATE_PATH[kind]}`, { periodId }),
  /** One voucher per money document of the month not yet in the books, replacing unposted ones. */
  generateFundVouchers: (month: string) => api.post<GeneratedFundVouchers>('finance/erp/fund-books/generate', { month }),
};

export interface GeneratedFundVouchers {
  drafted: number;
  replaced: number;
  kept: number;
  unbookable: number;
  refused: string[];
}
