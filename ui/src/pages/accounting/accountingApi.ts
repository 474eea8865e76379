import { api, type Query } from '@/core/api/api';

/*
 * Every call the accounting pages make, with the shapes the service answers. Pages and hooks call
 * these functions and never build a request path; reads take the abort signal the query hands them,
 * so a request whose answer nobody waits for any more is cancelled.
 */

const VOUCHERS = 'finance/accounting/vouchers';
const ENTRIES = 'finance/accounting/entries';

/** An entry line as the service sends it inside a voucher. Identifiers arrive as text or numbers. */
export interface VoucherEntryRecord {
  entryId?: string | number | null;
  entryNo?: number | null;
  summary?: string | null;
  subjectId?: string | number | null;
  subjectName?: string | null;
  debitAmount?: number | string | null;
  creditAmount?: number | string | null;
}

/** A voucher as the list and the load call send it. */
export interface VoucherRecord {
  voucherId: string | number;
  voucherType?: string | null;
  voucherNo?: string | null;
  voucherDate?: string | null;
  voucherStatus?: number | null;
  attachmentCount?: number | null;
  originalDocNo?: string | null;
  preparerBy?: string | null;
  auditorBy?: string | null;
  remark?: string | null;
  createdTime?: string | null;
  entries?: VoucherEntryRecord[] | null;
}

/** One page of vouchers, `total` counting vouchers rather than entry rows. */
export interface VoucherPage {
  rows: VoucherRecord[];
  total: number;
}

/** The list's query: page, size and the filters that are set; an empty filter is left out. */
export interface VoucherSearch extends Query {
  pageNum: number;
  pageSize: number;
  voucherNo?: string;
  summary?: string;
  subjectId?: string;
  preparerBy?: string;
  /** Months, "YYYY-MM". */
  voucherDateStart?: string;
  voucherDateEnd?: string;
}

export interface EntryPayload {
  entryId?: string;
  entryNo: number;
  summary: string;
  subjectId: string | null;
  debitAmount: number;
  creditAmount: number;
}

/** A voucher as the editor sends it: created when `voucherId` is null, else updated in place. */
export interface VoucherPayload {
  voucherId: string | null;
  voucherType: string;
  voucherNo: string;
  voucherDate: string;
  /** 0 for a draft save, 1 when handed in for review. */
  voucherStatus: 0 | 1;
  totalAmount: number;
  debitTotal: number;
  creditTotal: number;
  attachmentCount: number;
  originalDocNo: string;
  remark: string;
  entries: EntryPayload[];
}

/** Review ("approve") and post ("pass") act on a batch of vouchers and answer how many moved. */
export type VoucherBatchAction = 'approve' | 'pass';

const BATCH_PATHS: Record<VoucherBatchAction, string> = {
  approve: `${VOUCHERS}/approve`,
  pass: `${VOUCHERS}/passVouchers`,
};

/** The export narrows by subject and summary only. */
export interface EntryExportFilter {
  subjectId?: string;
  summary?: string;
}

const textOf = (value: unknown) => (typeof value === 'string' || typeof value === 'number' ? String(value) : '');

/** How many vouchers the service says it moved; undefined when its answer does not say. */
function movedCount(answer: unknown): number | undefined {
  const count = (answer as { count?: unknown } | null | undefined)?.count;
  return typeof count === 'number' && Number.isInteger(count) ? count : undefined;
}

export const accountingApi = {
  vouchers: {
    async list(search: VoucherSearch, signal?: AbortSignal): Promise<VoucherPage> {
      const page = await api.request<Partial<VoucherPage> | null>(`${VOUCHERS}/list`, { query: search, signal });
      return { rows: Array.isArray(page?.rows) ? page.rows : [], total: typeof page?.total === 'number' ? page.total : 0 };
    },

    /** The voucher, or null when the answer holds none. */
    async get(voucherId: string, signal?: AbortSignal): Promise<VoucherRecord | null> {
      const voucher = await api.request<VoucherRecord | null>(`${VOUCHERS}/${encodeURIComponent(voucherId)}`, { signal });
      return voucher && typeof voucher === 'object' ? voucher : null;
    },

    /** The number the next voucher of this word in the date's period would get; "" when the answer has none. */
    async nextNumber(word: { voucherType: string; voucherDate: string }, signal?: AbortSignal): Promise<string> {
      const answer = await api.request<{ voucherNo?: unknown; msg?: unknown } | null>(`${VOUCHERS}/nextVoucherNo`, { method: 'POST', body: word, signal });
      return textOf(answer?.voucherNo) || textOf(answer?.msg);
    },

    /** Creates or updates; a create answers with the stored voucher (its id and number). */
    save(payload: VoucherPayload): Promise<VoucherRecord | undefined> {
      return payload.voucherId
        ? api.request<undefined>(VOUCHERS, { method: 'PUT', body: payload })
        : api.request<VoucherRecord>(VOUCHERS, { method: 'POST', body: payload });
    },

    remove(voucherId: string): Promise<void> {
      return api.request(`${VOUCHERS}/${encodeURIComponent(voucherId)}`, { method: 'DELETE' });
    },

    /** How many of the vouchers sent the service moved (undefined when it does not say). */
    async batch(action: VoucherBatchAction, voucherIds: string[]): Promise<number | undefined> {
      return movedCount(await api.request(BATCH_PATHS[action], { method: 'POST', body: voucherIds }));
    },
  },

  entries: {
    export(filter: EntryExportFilter): Promise<void> {
      return api.download(`${ENTRIES}/export`, filter, `vouchersEntries_${Date.now()}.xlsx`);
    },
  },
};
