import { api } from '@/core/api/api';

const ENTRIES = 'finance/accounting/entries';

export type Id = string | number;

/** A voucher entry line as the entries list and detail send it. */
export interface EntryRecord {
  entryId: Id;
  voucherId?: Id | null;
  /** The voucher's word and number ("转-002"), sent with the list only. */
  voucherLabel?: string | null;
  entryNo?: number | null;
  subjectId?: Id | null;
  subjectName?: string | null;
  debitAmount?: number | string | null;
  creditAmount?: number | string | null;
  summary?: string | null;
  auxiliaryType?: Id | null;
  auxiliaryId?: Id | null;
  createdTime?: string | null;
}

/** The list's filter, as typed; empty texts are left out of the request. */
export interface EntryFilter {
  voucherId: string;
  entryNo: string;
  debitAmount: string;
  creditAmount: string;
  summary: string;
  createdTime: string;
}

export interface EntrySearch extends EntryFilter {
  pageNum: number;
  pageSize: number;
}

export interface EntryPage {
  rows: EntryRecord[];
  total: number;
}

export interface EntryBody {
  entryId: Id | null;
  voucherId: string;
  entryNo: number | string;
  subjectId: string | null;
  debitAmount: number | string;
  creditAmount: number | string;
  summary: string;
  auxiliaryType: string | null;
  auxiliaryId: string | null;
  createdTime?: string;
}

export const ENTRY_PAGE_SIZE = 10;

/** The query entries that have a value. */
export function presentQuery(search: object): Record<string, string | number> {
  const out: Record<string, string | number> = {};
  for (const [name, value] of Object.entries(search)) {
    if (typeof value === 'number') out[name] = value;
    else if (typeof value === 'string' && value.trim()) out[name] = value.trim();
  }
  return out;
}

export const entriesApi = {
  async list(search: EntrySearch, signal?: AbortSignal): Promise<EntryPage> {
    const page = await api.request<Partial<EntryPage> | null>(`${ENTRIES}/list`, { query: presentQuery(search), signal });
    return { rows: Array.isArray(page?.rows) ? page.rows : [], total: typeof page?.total === 'number' ? page.total : 0 };
  },
  async detail(entryId: Id): Promise<EntryRecord> {
    const entry = await api.get<EntryRecord>(`${ENTRIES}/${encodeURIComponent(String(entryId))}`);
    return entry ?? { entryId };
  },
  save: (body: EntryBody) => (body.entryId === null ? api.post(ENTRIES, body) : api.put(ENTRIES, body)),
  remove: (entryId: Id) => api.delete(`${ENTRIES}/${encodeURIComponent(String(entryId))}`),
  /** The export takes the voucher, the entry number and the summary only. */
  export: (filter: EntryFilter) =>
    api.download(
      `${ENTRIES}/export`,
      presentQuery({ voucherId: filter.voucherId, entryNo: filter.entryNo, summary: filter.summary }),
      `entries_${Date.now()}.xlsx`,
    ),
};
