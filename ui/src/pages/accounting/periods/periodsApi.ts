import { api } from '@/core/api/api';

const PERIODS = 'finance/accounting/periods';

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
};
