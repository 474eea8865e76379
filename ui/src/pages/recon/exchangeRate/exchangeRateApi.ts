import { api, serviceUrl } from '@/core/api/api';
import { getAccessToken, getOrgId } from '@/core/auth/tokenStore';
import { requestLanguage } from '@/core/i18n/i18n';

const RATE = 'finance/erp/exchangeRate';
const URL_LIFETIME_MS = 10_000;

/** One currency's rates for the day: the official rate and the company's own, as the service sends them. */
export interface CurrencyRate {
  /** The company's own rate record; empty or missing when it has set none. */
  id?: string | null;
  symbol?: string | null;
  name: string;
  price?: number | string | null;
  myprice?: number | string | null;
  utctime?: string | null;
}

export interface SaveRateBody {
  id?: string;
  symbol?: string | null;
  name: string;
  price: number;
  myprice: number;
  utctime?: string | null;
  byday: string;
}

/** Why an export failed: the service's message when it sent one, else the status. */
export class ExportFailure extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
  }
}

function saveBlob(blob: Blob, fileName: string) {
  const href = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = href;
  link.download = fileName;
  link.rel = 'noopener';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The download may still be reading the object when click() returns.
    setTimeout(() => URL.revokeObjectURL(href), URL_LIFETIME_MS);
  }
}

export const exchangeRateApi = {
  async day(byday: string, signal?: AbortSignal): Promise<CurrencyRate[]> {
    const answer = await api.request<unknown>(`${RATE}/getMyCurrencyRate`, { query: { byday }, signal });
    const rows = Array.isArray(answer) ? answer : (answer as { data?: unknown } | null)?.data;
    return Array.isArray(rows) ? (rows as CurrencyRate[]) : [];
  },
  save: (body: SaveRateBody) => api.request(`${RATE}/saveMyCurrencyRate`, { method: 'POST', body }),
  /**
   * The day's report, fetched outside the shared client: this export names the company "x-org-id".
   * httpFailed words a failure whose body carries no readable message.
   */
  async export(byday: string, fileName: string, httpFailed: (status: number) => string): Promise<void> {
    // The workbook's headings follow the asked-for language, English when none is asked for.
    const headers: Record<string, string> = { 'Accept-Language': requestLanguage() };
    const token = getAccessToken();
    if (token) headers.Authorization = `Bearer ${token}`;
    const orgId = getOrgId();
    if (orgId) headers['x-org-id'] = orgId;
    const response = await fetch(serviceUrl(`${RATE}/downFinRate`, { byday }), { headers, credentials: 'include', redirect: 'error' });
    if (!response.ok) {
      let message = '';
      try {
        const parsed = (await response.json()) as { message?: unknown } | null;
        if (typeof parsed?.message === 'string') message = parsed.message;
      } catch {
        // not JSON: the status says it
      }
      throw new ExportFailure(message || httpFailed(response.status), response.status);
    }
    saveBlob(await response.blob(), fileName);
  },
};
