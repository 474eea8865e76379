import { api } from '@/core/api/api';
import { recordOf } from '../periods/periodsApi';

/** The statement formats a company keeps: '' leaves them as they are. */
export const ACCOUNTING_STANDARDS = ['', 'SMALL_BUSINESS', 'ENTERPRISE'] as const;
export type AccountingStandardChoice = (typeof ACCOUNTING_STANDARDS)[number];

const SUBJECTS = 'finance/accounting/subjects';

/** An accounting subject as the finance service returns it. */
export interface SubjectRecord {
  subjectId: string | number;
  subjectCode: string;
  subjectName: string;
  subjectLevel?: number | null;
  parentCode?: string | null;
  subjectType?: number | null;
  direction?: number | null;
  isLeaf?: number | null;
  status?: number | null;
  /** The auxiliary type whose item every line on the subject names. */
  auxiliaryType?: string | number | null;
}

export interface SubjectFilter {
  subjectType: number;
  status: string;
  subjectCode: string;
  subjectName: string;
  parentCode: string;
  direction: string;
}

export interface SubjectBody {
  subjectId: string | number | null;
  subjectCode?: string;
  subjectName: string;
  subjectLevel: number;
  parentCode: string;
  subjectType: number;
  direction: number;
  isLeaf: number;
  status: number;
  auxiliaryType?: string | null;
}

/** The list query: the type always, each other filter only when it has a value. */
export function subjectQuery(filter: SubjectFilter): Record<string, string | number> {
  const query: Record<string, string | number> = { subjectType: filter.subjectType };
  for (const key of ['status', 'subjectCode', 'subjectName', 'parentCode', 'direction'] as const) {
    const value = filter[key].trim();
    if (value) query[key] = value;
  }
  return query;
}

export const subjectsApi = {
  async list(filter: SubjectFilter, signal?: AbortSignal): Promise<SubjectRecord[]> {
    const answer = await api.request<unknown>(`${SUBJECTS}/list`, { query: subjectQuery(filter), signal });
    const rows = Array.isArray(answer) ? answer : (answer as { data?: unknown } | null)?.data;
    return Array.isArray(rows) ? (rows as SubjectRecord[]) : [];
  },
  async detail(subjectId: string | number): Promise<SubjectRecord> {
    return recordOf<SubjectRecord>(await api.get(`${SUBJECTS}/${encodeURIComponent(String(subjectId))}`));
  },
  save: (body: SubjectBody) => (body.subjectId === null ? api.post(SUBJECTS, body) : api.put(SUBJECTS, body)),
  remove: (subjectId: string | number) => api.delete(`${SUBJECTS}/${encodeURIComponent(String(subjectId))}`),
  /** Writes the standard chart; with a standard, the company also keeps that standard's statement formats. */
  initStandard: (standard: AccountingStandardChoice = '') => api.get(`${SUBJECTS}/init/current`, standard ? { standard } : undefined),
  /** The currency a leaf subject is kept in; "" keeps it in yuan. Refused once the subject has entries. */
  setCurrency: (subjectId: string | number, currency: string) =>
    api.put('finance/accounting/subjectCurrencies', { subjectId: String(subjectId), currency }),
};
