import { api } from '@/core/api/api';
import { saveFile } from '@/core/api/saveFile';

const RATE = 'finance/erp/exchangeRate';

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

export const exchangeRateApi = {
  async day(byday: string, signal?: AbortSignal): Promise<CurrencyRate[]> {
    const answer = await api.request<unknown>(`${RATE}/getMyCurrencyRate`, { query: { byday }, signal });
    const rows = Array.isArray(answer) ? answer : (answer as { data?: unknown } | null)?.data;
    return Array.isArray(rows) ? (rows as CurrencyRate[]) : [];
  },
  save: (body: SaveRateBody) => api.request(`${RATE}/saveMyCurrencyRate`, { method: 'POST', body }),
  /** The day's report; its headings follow the interface's language. */
  async export(byday: string, fileName: string): Promise<void> {
    saveFile(await api.request(`${RATE}/downFinRate`, { query: { byday }, binary: true }), fileName);
  },
};
