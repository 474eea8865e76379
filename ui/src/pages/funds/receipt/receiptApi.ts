import { api } from '@/core/api/api';

/*
 * The receipt calls. Amounts arrive as numeric texts in the receipt's own currency; the yuan amount
 * and the rate it was booked at are the service's (the interface never converts).
 */

const RECEIPT = 'finance/erp/receipt';

export type ReceiptStatus = 'pending' | 'confirmed' | 'void';

export interface Receipt {
  id: string;
  number?: string | null;
  accountId?: string | null;
  accountName?: string | null;
  shopId?: string | null;
  source?: string | null;
  amount?: number | string | null;
  currency?: string | null;
  receiptDate?: string | null;
  status?: string | null;
  settlementId?: string | null;
  remark?: string | null;
  /** Set once confirmed: the yuan amount booked and the rate used. */
  cnyAmount?: number | string | null;
  rate?: string | null;
}

export interface ReceiptFilter {
  status?: string;
  source?: string;
  fromDate?: string;
  toDate?: string;
  search?: string;
}

export interface ReceiptPage {
  records: Receipt[];
  total: number;
}

export interface ReceiptBody {
  id?: string;
  accountId?: string;
  amount: number;
  currency: string;
  receiptDate?: string;
  source: string;
  shopId?: string;
  settlementId?: string;
  remark?: string;
}

export interface ReceivingAccount {
  id: string;
  name: string;
}

const listOf = <T>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);

/** The filter without its empty members: an empty filter is never sent. */
export function presentReceiptFilter(filter: ReceiptFilter): ReceiptFilter {
  const out: ReceiptFilter = {};
  for (const [key, value] of Object.entries(filter) as [keyof ReceiptFilter, string | undefined][]) {
    if (value !== undefined && value.trim() !== '') out[key] = value.trim();
  }
  return out;
}

export const receiptApi = {
  accounts: async (signal?: AbortSignal) =>
    listOf<ReceivingAccount>(await api.request('finance/erp/account/getAccountAll', { signal })).map((a) => ({ id: String(a.id), name: a.name })),
  async list(filter: ReceiptFilter, page: number, limit: number, signal?: AbortSignal): Promise<ReceiptPage> {
    const answer = await api.request<Partial<ReceiptPage> | null>(`${RECEIPT}/list`, {
      method: 'POST',
      body: { ...presentReceiptFilter(filter), page, limit },
      signal,
    });
    return { records: listOf<Receipt>(answer?.records), total: typeof answer?.total === 'number' ? answer.total : 0 };
  },
  detail: (id: string, signal?: AbortSignal) => api.request<Receipt | null>(`${RECEIPT}/getdetail`, { query: { id }, signal }),
  save: (body: ReceiptBody) => api.request(`${RECEIPT}/save`, { method: 'POST', body }),
  confirm: (id: string) => api.request(`${RECEIPT}/confirm`, { method: 'POST', body: { id } }),
  void: (id: string) => api.request(`${RECEIPT}/void`, { method: 'POST', body: { id } }),
};
