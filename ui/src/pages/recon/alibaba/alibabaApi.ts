import { api, serviceUrl } from '@/core/api/api';
import { getAccessToken, getOrgId } from '@/core/auth/tokenStore';
import { requestLanguage } from '@/core/i18n/i18n';

const BASE = 'finance/erp/purchaseAlibabaSettlement';
const URL_LIFETIME_MS = 10_000;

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

export class ImportFailure extends Error {}

function saveBlob(blob: Blob, fileName: string) {
  const href = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = href;
  link.download = fileName;
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(href), URL_LIFETIME_MS);
  }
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
  /**
   * The bill file, sent outside the shared client because the body is a file; this call names the
   * company "x-org-id". An error workbook in the answer is saved as error.xlsx.
   */
  async upload(file: File, httpFailed: (status: number) => string): Promise<ImportOutcome> {
    // The service words its refusals in the asked-for language, English when none is asked for.
    const headers: Record<string, string> = { 'Accept-Language': requestLanguage() };
    const token = getAccessToken();
    if (token) headers.Authorization = `Bearer ${token}`;
    const orgId = getOrgId();
    if (orgId) headers['x-org-id'] = orgId;
    const form = new FormData();
    form.append('file', file);
    let response: Response;
    try {
      response = await fetch(serviceUrl(`${BASE}/uploadPayDate`), { method: 'POST', headers, body: form, credentials: 'include' });
    } catch (error) {
      throw new ImportFailure(error instanceof Error ? error.message : String(error));
    }
    if (!response.ok) {
      let message = '';
      try {
        const parsed = (await response.json()) as { message?: unknown } | null;
        if (typeof parsed?.message === 'string') message = parsed.message;
      } catch {
        // not JSON: the status says it
      }
      throw new ImportFailure(message || httpFailed(response.status));
    }
    const type = response.headers.get('Content-Type') ?? '';
    if (response.headers.get('X-Has-Error') === '1' || type.includes('force-download')) {
      saveBlob(await response.blob(), 'error.xlsx');
      const count = Number(response.headers.get('X-Error-Count') ?? NaN);
      return { kind: 'errors', count: Number.isFinite(count) ? count : undefined };
    }
    return { kind: 'ok' };
  },
};
