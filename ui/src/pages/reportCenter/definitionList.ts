import { api } from '@/core/api/api';

/** Rows per page of both report-center registers. */
export const DEFINITION_PAGE_SIZE = 20;

export type DefinitionRegister = 'custom-metrics' | 'custom-reports';

export interface DefinitionPage<T> {
  records: T[];
  total: number;
}

/** The body of a save: empty texts and empty lists are left out. */
export function withoutEmpty(fields: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(
    Object.entries(fields).filter(([, value]) => value != null && value !== '' && !(Array.isArray(value) && value.length === 0)),
  );
}

/** The three calls of a register. */
export const definitionApi = (register: DefinitionRegister) => ({
  /** The search is left out when blank; `records` other than a list are none, an absent total is 0. */
  async list<T>(search: string, page: number, signal?: AbortSignal): Promise<DefinitionPage<T>> {
    const body = { ...(search.trim() ? { search } : {}), page, limit: DEFINITION_PAGE_SIZE };
    const answer = await api.request<{ records?: unknown; total?: unknown } | null>(`finance/erp/${register}/list`, { method: 'POST', body, signal });
    return {
      records: Array.isArray(answer?.records) ? (answer.records as T[]) : [],
      total: typeof answer?.total === 'number' ? answer.total : 0,
    };
  },
  save: (fields: Record<string, unknown>) => api.request(`finance/erp/${register}/save`, { method: 'POST', body: withoutEmpty(fields) }),
  remove: (id: string) => api.request(`finance/erp/${register}/delete`, { method: 'POST', body: { id } }),
});
