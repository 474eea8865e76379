import { api } from '@/core/api/api';
import type { EditableFeeItem } from '@/components/feeItems/FeeItemsEditor';
import type { PostingRow } from '@/components/journal/PostingsTable';

/*
 * The expense day book's calls. It reads the same days and postings as the fund journal, over
 * every account, and pages them as currentpage/pagesize.
 */

const JOURNAL = 'finance/erp/journal';
const PROJECT = 'finance/erp/project';

export const EXPENSE_PAGE_SIZE = 20;

/** One day: its income, expense and the balance at its end; amounts are numbers or numeric texts. */
export interface ExpenseDay {
  createtime: string;
  insum: number | string;
  outsum: number | string;
  balance: number | string;
}

/** What narrows the day book; the dates are always set, the item and search only when chosen. */
export interface ExpenseFilter {
  fromDate: string;
  toDate: string;
  project?: string;
  search?: string;
}

export interface ExpenseEntry {
  ftype: 'in' | 'out';
  projectid: string;
  amount: string;
  remark: string;
  /** A cost the profit formula reads under a custom fee item: on a SKU, a store or both, on a day. */
  finItemId?: string;
  sku?: string;
  storeId?: string;
  costDate?: string;
}

export interface CustomFeeItemChoice {
  id: string;
  name: string;
}

const listOf = <T>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);

/** The filter as sent: the search trimmed, and empty members left out. */
export function sentFilter(filter: ExpenseFilter): Partial<ExpenseFilter> {
  const out: Partial<ExpenseFilter> = {};
  if (filter.fromDate) out.fromDate = filter.fromDate;
  if (filter.toDate) out.toDate = filter.toDate;
  if (filter.project) out.project = filter.project;
  const search = filter.search?.trim();
  if (search) out.search = search;
  return out;
}

export const expenseApi = {
  async items(signal?: AbortSignal): Promise<EditableFeeItem[]> {
    return listOf<Record<string, unknown>>(await api.request(`${PROJECT}/getProject`, { signal }))
      .filter((i) => i && (typeof i.id === 'string' || typeof i.id === 'number'))
      .map((i) => ({ id: String(i.id), name: typeof i.name === 'string' ? i.name : '', issys: i.issys === true }));
  },
  async days(filter: ExpenseFilter, page: number, signal?: AbortSignal): Promise<{ records: ExpenseDay[]; total: number }> {
    const answer = await api.request<{ records?: unknown; total?: unknown } | null>(`${JOURNAL}/list`, {
      method: 'POST',
      body: { ...sentFilter(filter), currentpage: page, pagesize: EXPENSE_PAGE_SIZE },
      signal,
    });
    return { records: listOf<ExpenseDay>(answer?.records), total: typeof answer?.total === 'number' ? answer.total : 0 };
  },
  /** The entries of one day with the item and search filters; its dates are not sent. */
  async entries(createdate: string, filter: ExpenseFilter, signal?: AbortSignal): Promise<PostingRow[]> {
    const { project, search } = sentFilter(filter);
    const body = { createdate, ...(project ? { project } : {}), ...(search ? { search } : {}) };
    return listOf<PostingRow>(await api.request(`${JOURNAL}/findDetailByCondition`, { method: 'POST', body, signal }));
  },
  /** Without an account: the service posts to the organisation's default account. */
  record: (entry: ExpenseEntry) => api.request(`${JOURNAL}/save`, { method: 'POST', body: entry }),
  /** A POST, like every change the service takes: a reversal changes the books. */
  reverse: (id: string) => api.request(`${JOURNAL}/cancel`, { method: 'POST', body: { id } }),
  export: (filter: ExpenseFilter, fileName: string) => api.download(`${JOURNAL}/downExcelDate`, sentFilter(filter), fileName),
  /** The profit formula's own cost names; an organisation keeps a handful, so the first hundred are all of them. */
  async customFeeItems(signal?: AbortSignal): Promise<CustomFeeItemChoice[]> {
    const answer = await api.request<{ rows?: unknown } | null>('finance/erp/fin/userItem/getFinList', {
      method: 'POST',
      body: { page: 1, size: 100 },
      signal,
    });
    return listOf<Record<string, unknown>>(answer?.rows)
      .filter((i) => i && (typeof i.id === 'string' || typeof i.id === 'number') && typeof i.name === 'string')
      .map((i) => ({ id: String(i.id), name: String(i.name) }));
  },
  async addItem(name: string): Promise<string> {
    const answer = await api.request<{ id?: unknown } | null>(`${PROJECT}/saveProject`, { method: 'POST', body: { name } });
    return typeof answer?.id === 'string' || typeof answer?.id === 'number' ? String(answer.id) : '';
  },
  renameItem: (id: string, name: string) => api.request(`${PROJECT}/updateProject`, { method: 'POST', body: { id, name } }),
  removeItem: (id: string) => api.request(`${PROJECT}/delProject`, { method: 'POST', body: { id } }),
};
