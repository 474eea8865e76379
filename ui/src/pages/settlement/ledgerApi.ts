import { api } from '@/core/api/api';

/*
 * The calls of the two hand-kept ledgers, ad invoices and channel orders. Amounts come back as
 * decimal texts in the record's own currency; the order summary is in US dollars, converted by the
 * service. Empty optional fields are left out of every body.
 */

const AD_INVOICE = 'finance/erp/ad-invoice';
const CHANNEL_ORDERS = 'finance/erp/channel-orders';

export const INVOICE_STATUSES = ['pending', 'paid', 'overdue'] as const;
export const CHANNELS = ['shopify', 'ebay', 'self', 'offline', 'other'] as const;
export const SETTLE_STATUSES = ['unsettled', 'settled', 'partial'] as const;

export interface AdInvoice {
  id: string;
  invoiceNumber: string;
  marketplaceName?: string | null;
  billingPeriodStart?: string | null;
  billingPeriodEnd?: string | null;
  issueDate?: string | null;
  dueDate?: string | null;
  amount: number | string;
  currency?: string | null;
  status?: string | null;
  notes?: string | null;
}

export interface AdInvoiceBody {
  id?: string;
  invoiceNumber: string;
  marketplaceName?: string;
  billingPeriodStart?: string;
  billingPeriodEnd?: string;
  issueDate?: string;
  dueDate?: string;
  amount: number;
  currency?: string;
  status?: string;
  notes?: string;
}

export interface ChannelOrder {
  id: string;
  channel?: string | null;
  orderNo: string;
  marketplaceName?: string | null;
  orderDate?: string | null;
  amount: number | string;
  currency?: string | null;
  feeAmount?: number | string | null;
  netAmount?: number | string | null;
  status?: string | null;
  settleStatus?: string | null;
  remark?: string | null;
}

export interface ChannelOrderBody {
  id?: string;
  channel: string;
  orderNo: string;
  marketplaceName?: string;
  orderDate?: string;
  amount: number;
  currency: string;
  feeAmount: number;
  netAmount: number;
  status: string;
  settleStatus: string;
  remark?: string;
}

export interface ChannelSummary {
  orderCount: number;
  totalAmount: number | string;
  totalFee: number | string;
  totalNet: number | string;
}

export interface LedgerPage<T> {
  records: T[];
  total: number;
}

export const EMPTY_CHANNEL_SUMMARY: ChannelSummary = { orderCount: 0, totalAmount: '0', totalFee: '0', totalNet: '0' };

/** The summary as the cards show it: a missing answer or figure takes its default. */
export function readChannelSummary(answer: Partial<ChannelSummary> | null | undefined): ChannelSummary {
  if (!answer || typeof answer !== 'object') return EMPTY_CHANNEL_SUMMARY;
  return {
    orderCount: typeof answer.orderCount === 'number' ? answer.orderCount : 0,
    totalAmount: answer.totalAmount ?? EMPTY_CHANNEL_SUMMARY.totalAmount,
    totalFee: answer.totalFee ?? EMPTY_CHANNEL_SUMMARY.totalFee,
    totalNet: answer.totalNet ?? EMPTY_CHANNEL_SUMMARY.totalNet,
  };
}

function readPage<T>(answer: Partial<LedgerPage<T>> | null | undefined): LedgerPage<T> {
  return { records: Array.isArray(answer?.records) ? answer.records : [], total: typeof answer?.total === 'number' ? answer.total : 0 };
}

export interface LedgerSearch {
  search: string;
  /** Invoices only: one status, or '' for all. */
  status?: string;
  page: number;
  limit: number;
}

const searchBody = ({ search, status, page, limit }: LedgerSearch) => ({
  ...(search.trim() ? { search: search.trim() } : {}),
  ...(status ? { status } : {}),
  page,
  limit,
});

const post = <T,>(path: string, body: object, signal?: AbortSignal) => api.request<T>(path, { method: 'POST', body, signal });

export const ledgerApi = {
  adInvoices: {
    async list(search: LedgerSearch, signal?: AbortSignal): Promise<LedgerPage<AdInvoice>> {
      return readPage(await post<Partial<LedgerPage<AdInvoice>> | null>(`${AD_INVOICE}/list`, searchBody(search), signal));
    },
    save: (body: AdInvoiceBody) => post<unknown>(`${AD_INVOICE}/save`, body),
    delete: (id: string) => post<unknown>(`${AD_INVOICE}/delete`, { id }),
  },
  channelOrders: {
    async list(search: LedgerSearch, signal?: AbortSignal): Promise<LedgerPage<ChannelOrder>> {
      return readPage(await post<Partial<LedgerPage<ChannelOrder>> | null>(`${CHANNEL_ORDERS}/list`, searchBody(search), signal));
    },
    async summary(signal?: AbortSignal): Promise<ChannelSummary> {
      return readChannelSummary(await post<Partial<ChannelSummary> | null>(`${CHANNEL_ORDERS}/summary`, {}, signal));
    },
    save: (body: ChannelOrderBody) => post<unknown>(`${CHANNEL_ORDERS}/save`, body),
    delete: (id: string) => post<unknown>(`${CHANNEL_ORDERS}/delete`, { id }),
  },
};
