import { api } from '@/core/api/api';

/*
 * Every call the funds pages make, with the shapes the service answers. Pages and hooks call these
 * functions and never build a request path; reads take the abort signal their query hands them.
 */

const JOURNAL = 'finance/erp/journal';
const ACCOUNT = 'finance/erp/account';

/** One day of the journal: its sums and the balance at its end. Amounts arrive as numbers or numeric texts. */
export interface JournalDay {
  createtime: string;
  insum: number | string;
  outsum: number | string;
  balance: number | string;
}

/** One posting of a day; `cancellable` says whether the service takes its reversal (manual postings). */
export interface JournalPosting {
  id: string;
  createtime: string;
  name?: string | null;
  number?: string | null;
  sku?: string | null;
  ftype: 'in' | 'out' | string;
  amount: number | string;
  postdate?: string | null;
  remark?: string | null;
  cancellable?: boolean;
}

export interface FeeProject {
  id: string;
  name: string;
}

/** What narrows the journal; empty values are left out of every request. */
export interface JournalFilter {
  acc?: string;
  /** Without an account, the currency whose accounts the list covers (the service's book currency when left out). */
  currency?: string;
  project?: string;
  search?: string;
  fromDate?: string;
  toDate?: string;
}

export interface JournalPage {
  records: JournalDay[];
  total: number;
  /** What the amounts are in, and the currencies of all live accounts (the list covers one at a time). */
  currency?: string;
  currencies?: string[];
}

export interface PostingEntry {
  ftype: 'in' | 'out';
  projectid: string;
  amount: string;
  acct: string;
  remark: string;
}

/** The filter with its empty members left out: the same filter is the same request and the same key. */
export function presentFilter(filter: JournalFilter): JournalFilter {
  const out: JournalFilter = {};
  for (const [key, value] of Object.entries(filter) as [keyof JournalFilter, string | undefined][]) {
    if (value !== undefined && value.trim() !== '') out[key] = key === 'search' ? value : value.trim();
  }
  return out;
}

/** A fund account as the service sends it; `balance` is a number or a numeric text. */
export interface FundAccount {
  id: string;
  name: string;
  paymeth?: string | null;
  paymethName?: string | null;
  isdefault?: boolean;
  balance?: number | string | null;
  /** ISO code of the money the account holds; its balance is in it. */
  currency?: string | null;
}

export interface PaymentMethod {
  id: string;
  name: string;
  findex?: number;
}

export interface FeeItem {
  id: string;
  name: string;
  issys: boolean;
}

/** The statistics of one account (or all): year mode, or month mode with `month` "MM". */
export interface StatsQuery {
  acc?: string;
  year: string;
  month?: string;
}

export interface MonthTotals {
  insum: number | string;
  outsum: number | string;
}

/** Line data: member names are bucket numbers; values hold `rec` (income) and `pay` (expense). */
export type LineAnswer = Record<string, { rec?: number | string; pay?: number | string }>;

export interface PieSlice {
  name: string;
  pay: number | string;
}

const listOf = <T>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);

function projectsOf(answer: unknown): FeeProject[] {
  return listOf<Record<string, unknown>>(answer)
    .filter((item) => item && (typeof item.id === 'string' || typeof item.id === 'number'))
    .map((item) => ({ id: String(item.id), name: typeof item.name === 'string' ? item.name : '' }));
}

const PROJECT = 'finance/erp/project';
const PLATFORM = 'finance/erp/payment-platform';

/** An account on a collection platform; `balance` is a number or a numeric text in the account's currency. */
export interface PlatformAccount {
  id: string;
  platform: string;
  accountName: string;
  accountNo?: string | null;
  currency?: string | null;
  balance?: number | string | null;
  status?: string | null;
  remark?: string | null;
}

/** Money recorded as coming in on a platform account; the service alone links a settlement. */
export interface PlatformRecord {
  id: string;
  accountId?: string;
  recordNo?: string | null;
  amount?: number | string | null;
  currency?: string | null;
  postedAt?: string | null;
  settlementId?: string | null;
  reconcileStatus?: string | null;
  remark?: string | null;
}

/** An account as the record form offers it. */
export interface PlatformChoice {
  id: string;
  platform: string;
  accountName: string;
  currency?: string | null;
}

/** The platform figures, in US dollars; `unconvertedCurrencies` names money left out for want of a rate. */
export interface PlatformSummary {
  accounts: PlatformChoice[];
  totalBalance: number | string;
  recordTotal: number | string;
  matchedCount: number;
  unmatchedCount: number;
  unconvertedCurrencies: string[];
}

export const EMPTY_PLATFORM_SUMMARY: PlatformSummary = {
  accounts: [],
  totalBalance: '0',
  recordTotal: '0',
  matchedCount: 0,
  unmatchedCount: 0,
  unconvertedCurrencies: [],
};

/** The body of an account save: `id` only when editing; empty optional fields left out. */
export interface PlatformAccountBody {
  id?: string;
  platform: string;
  accountName: string;
  accountNo?: string;
  currency?: string;
  balance: number;
  status?: string;
  remark?: string;
}

export interface PlatformRecordBody {
  accountId: string;
  recordNo?: string;
  amount: number;
  currency?: string;
  postedAt?: string;
  reconcileStatus?: string;
  remark?: string;
}

function summaryOf(answer: unknown): PlatformSummary {
  if (!answer || typeof answer !== 'object') return EMPTY_PLATFORM_SUMMARY;
  const s = answer as Partial<Record<keyof PlatformSummary, unknown>>;
  const amount = (value: unknown) => (typeof value === 'number' || typeof value === 'string' ? value : '0');
  const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
  return {
    accounts: listOf<PlatformChoice>(s.accounts),
    totalBalance: amount(s.totalBalance),
    recordTotal: amount(s.recordTotal),
    matchedCount: count(s.matchedCount),
    unmatchedCount: count(s.unmatchedCount),
    unconvertedCurrencies: listOf<unknown>(s.unconvertedCurrencies).filter((c): c is string => typeof c === 'string'),
  };
}

const firstPage = { page: 1, limit: 100 };

const statsQuery = (q: StatsQuery) => ({ ...(q.acc ? { acc: q.acc } : {}), year: q.year, ...(q.month ? { month: q.month } : {}) });

export const fundsApi = {
  accounts: {
    list: async (signal?: AbortSignal) => listOf<FundAccount>(await api.request(`${ACCOUNT}/getAccountAll`, { signal })),
    archived: async (signal?: AbortSignal) => listOf<FundAccount>(await api.request(`${ACCOUNT}/findAccountArchiveAll`, { signal })),
    methods: async (signal?: AbortSignal) => listOf<PaymentMethod>(await api.request(`${ACCOUNT}/getPaymentMethod`, { signal })),
    add: (name: string, paymeth: string) => api.request(`${ACCOUNT}/saveAccount`, { method: 'POST', body: { name, paymeth } }),
    rename: (id: string, name: string, paymeth?: string | null) =>
      api.request(`${ACCOUNT}/updateAccountName`, { method: 'POST', body: { id, name, ...(paymeth ? { paymeth } : {}) } }),
    // Only the id is sent: the service reads nothing else of an account, and a balance is never a caller's to set.
    setDefault: (id: string) => api.request(`${ACCOUNT}/updateAccountDefault`, { method: 'POST', body: { id } }),
    unsetDefault: (id: string) => api.request(`${ACCOUNT}/cancelAccountDefault`, { method: 'POST', body: { id } }),
    remove: (id: string) => api.request(`${ACCOUNT}/updateAccountDelete`, { method: 'POST', body: { id } }),
    restore: (id: string) => api.request(`${ACCOUNT}/recoverAccountDelete`, { method: 'POST', body: { id } }),
    saveMethodOrder: (methods: PaymentMethod[]) => api.request(`${ACCOUNT}/savePaymethodIndex`, { method: 'POST', body: methods }),
  },
  feeItems: {
    async list(signal?: AbortSignal): Promise<FeeItem[]> {
      return listOf<Record<string, unknown>>(await api.request(`${PROJECT}/getProject`, { signal })).map((i) => ({
        id: String(i.id ?? ''),
        name: typeof i.name === 'string' ? i.name : '',
        issys: i.issys === true,
      }));
    },
    async add(name: string): Promise<string> {
      const answer = await api.request<{ id?: unknown } | null>(`${PROJECT}/saveProject`, { method: 'POST', body: { name } });
      return typeof answer?.id === 'string' || typeof answer?.id === 'number' ? String(answer.id) : '';
    },
    rename: (id: string, name: string) => api.request(`${PROJECT}/updateProject`, { method: 'POST', body: { id, name } }),
    remove: (id: string) => api.request(`${PROJECT}/delProject`, { method: 'POST', body: { id } }),
  },
  stats: {
    async monthTotals(acc: string | undefined, signal?: AbortSignal): Promise<MonthTotals> {
      const answer = await api.request<MonthTotals | null>(`${JOURNAL}/outinsum`, { method: 'POST', body: acc ? { acc } : {}, signal });
      return answer && typeof answer === 'object' ? answer : { insum: 0, outsum: 0 };
    },
    async line(q: StatsQuery, signal?: AbortSignal): Promise<LineAnswer> {
      const answer = await api.request<LineAnswer | null>(`${JOURNAL}/getLineData`, { query: statsQuery(q), signal });
      return answer && typeof answer === 'object' && !Array.isArray(answer) ? answer : {};
    },
    pie: async (q: StatsQuery, signal?: AbortSignal) => listOf<PieSlice>(await api.request(`${JOURNAL}/getPieData`, { query: statsQuery(q), signal })),
  },

  journal: {
    async list(filter: JournalFilter, page: number, limit: number, signal?: AbortSignal): Promise<JournalPage> {
      const answer = await api.request<Partial<JournalPage> | null>(`${JOURNAL}/list`, {
        method: 'POST',
        body: { ...presentFilter(filter), page, limit },
        signal,
      });
      return {
        records: Array.isArray(answer?.records) ? answer.records : [],
        total: typeof answer?.total === 'number' ? answer.total : 0,
        currency: typeof answer?.currency === 'string' ? answer.currency : undefined,
        currencies: Array.isArray(answer?.currencies) ? answer.currencies.filter((c): c is string => typeof c === 'string') : [],
      };
    },
    /** A page of the postings of one day and how many the day has; the filter's dates are not sent. */
    async day(createdate: string, filter: JournalFilter, page: number, limit: number, signal?: AbortSignal): Promise<{ records: JournalPosting[]; total: number }> {
      const { fromDate: _from, toDate: _to, ...rest } = presentFilter(filter);
      const answer = await api.request<unknown>(`${JOURNAL}/findDetailByCondition`, { method: 'POST', body: { createdate, ...rest, page, limit }, signal });
      // A bare list is the whole day.
      if (Array.isArray(answer)) return { records: answer as JournalPosting[], total: answer.length };
      const paged = answer as { records?: unknown; total?: unknown } | null;
      const records = listOf<JournalPosting>(paged?.records);
      return { records, total: typeof paged?.total === 'number' ? paged.total : records.length };
    },
    save: (entry: PostingEntry) => api.request(`${JOURNAL}/save`, { method: 'POST', body: entry }),
    /** Sent as a POST: a reversal changes the books. */
    cancel: (id: string) => api.request(`${JOURNAL}/cancel`, { method: 'POST', body: { id } }),
    export: (filter: JournalFilter) => api.download(`${JOURNAL}/downExcelDate`, presentFilter(filter), 'finReport.xlsx'),
  },
  platforms: {
    accounts: async (signal?: AbortSignal) =>
      listOf<PlatformAccount>((await api.request<{ records?: unknown } | null>(`${PLATFORM}/accounts/list`, { method: 'POST', body: firstPage, signal }))?.records),
    records: async (signal?: AbortSignal) =>
      listOf<PlatformRecord>((await api.request<{ records?: unknown } | null>(`${PLATFORM}/records/list`, { method: 'POST', body: firstPage, signal }))?.records),
    summary: async (signal?: AbortSignal) => summaryOf(await api.request(`${PLATFORM}/summary`, { method: 'POST', body: {}, signal })),
    saveAccount: (body: PlatformAccountBody) => api.request(`${PLATFORM}/accounts/save`, { method: 'POST', body }),
    deleteAccount: (id: string) => api.request(`${PLATFORM}/accounts/delete`, { method: 'POST', body: { id } }),
    saveRecord: (body: PlatformRecordBody) => api.request(`${PLATFORM}/records/save`, { method: 'POST', body }),
  },
  async projects(signal?: AbortSignal): Promise<FeeProject[]> {
    return projectsOf(await api.request(`${ACCOUNT}/getProject`, { signal }));
  },
};
