import { api } from '@/core/api/api';
import { saveFile } from '@/core/api/saveFile';

const BASE = 'finance/erp/purchaseAlibabaSettlement';

export type TabKey = 'order' | 'pay' | 'returnorder' | 'returnpay' | 'record';
export const TABS: TabKey[] = ['order', 'pay', 'returnorder', 'returnpay', 'record'];
export const LIST_PATH: Record<TabKey, string> = {
  order: 'orderList',
  pay: 'payList',
  returnorder: 'orderReturnList',
  returnpay: 'returnPayList',
  record: 'paymentList',
};
export const PAGE_SIZE = 20;

/** One imported billing period. */
export interface AlibabaBill {
  id: string | number;
  postdate?: string | null;
  alibabaAccount?: string | null;
  amount?: string | number | null;
  quantity?: number | null;
  paydate?: string | null;
  loaddate?: string | null;
}

export type RecordRow = Record<string, unknown>;
export interface Records {
  rows: RecordRow[];
  total: number;
  totalpayprice?: unknown;
}

const arrayOr = (value: unknown) => (Array.isArray(value) ? (value as RecordRow[]) : undefined);
const totalOr = (value: unknown, fallback: number) => (typeof value === 'number' ? value : Number(value ?? NaN) || fallback);

/** The records envelope: records, rows or data arrays, or data holding records; the first that fits wins. */
export function readRecords(answer: unknown): Records {
  const a = (answer ?? {}) as Record<string, unknown>;
  for (const key of ['records', 'rows', 'data'] as const) {
    const rows = arrayOr(a[key]);
    if (rows) return { rows, total: totalOr(a.total, rows.length), totalpayprice: a.totalpayprice };
  }
  const data = a.data as Record<string, unknown> | null | undefined;
  const nested = data && typeof data === 'object' ? arrayOr(data.records) : undefined;
  if (nested) return { rows: nested, total: totalOr(data?.total, nested.length), totalpayprice: a.totalpayprice };
  return { rows: [], total: 0 };
}

/** The total payment amount: the answer's, else the first row's, else 0. */
export function paymentTotal(records: Records): unknown {
  if (records.rows.length === 0) return 0;
  if (records.totalpayprice !== undefined && records.totalpayprice !== null) return records.totalpayprice;
  return records.rows[0]?.totalpayprice ?? 0;
}

export interface RowQuery {
  tab: TabKey;
  settlementid: string | number;
  search: string;
  check: boolean;
  page: number;
  orderId: string;
}

/** What a tab's list is sent: the payment details search by the order-id filter first, else by SKU. */
export function rowsBody(q: RowQuery): Record<string, unknown> {
  const body: Record<string, unknown> = { settlementid: q.settlementid, currentpage: q.page, pagesize: PAGE_SIZE };
  if (q.check) body.ischeck = 1;
  if (q.tab === 'record') {
    const search = q.orderId || q.search;
    if (search) body.search = search;
    body.searchtype = q.orderId ? 'orderid' : 'sku';
  } else if (q.search) body.search = q.search;
  return body;
}

export interface ImportOutcome {
  kind: 'ok' | 'errors';
  count?: number;
}

export const alibabaApi = {
  async bills(fromDate: string, toDate: string, signal?: AbortSignal): Promise<AlibabaBill[]> {
    const body: Record<string, string> = {};
    if (fromDate) body.fromDate = fromDate;
    if (toDate) body.toDate = toDate;
    const answer = await api.request<unknown>(`${BASE}/list`, { method: 'POST', body, signal });
    const rows = Array.isArray(answer) ? answer : (answer as { data?: unknown } | null)?.data;
    return Array.isArray(rows) ? (rows as AlibabaBill[]) : [];
  },
  remove: (settlementid: string | number) => api.request(`${BASE}/delete`, { method: 'POST', body: { settlementid } }),
  async rows(q: RowQuery, signal?: AbortSignal): Promise<Records> {
    return readRecords(await api.request<unknown>(`${BASE}/${LIST_PATH[q.tab]}`, { method: 'POST', body: rowsBody(q), signal }));
  },
  /** The bill file; an error workbook in the answer is saved as error.xlsx. */
  async upload(file: File): Promise<ImportOutcome> {
    const form = new FormData();
    form.append('file', file);
    const response = await api.request(`${BASE}/uploadPayDate`, { method: 'POST', body: form, raw: true });
    const type = response.headers.get('Content-Type') ?? '';
    if (response.headers.get('X-Has-Error') === '1' || type.includes('force-download')) {
      saveFile(await response.blob(), 'error.xlsx');
      const count = Number(response.headers.get('X-Error-Count') ?? NaN);
      return { kind: 'errors', count: Number.isFinite(count) ? count : undefined };
    }
    return { kind: 'ok' };
  },
};
