import { readUnconverted, type UnconvertedMoney } from '@/components/feedback/readUnconverted';
import { api } from '@/core/api/api';

/*
 * Every call of the settlement pages. Filters left empty are left out of the body altogether; the
 * three centre calls name their fields as the service does (endDate against toDate, currentpage
 * against page).
 */

const ERP = 'finance/erp';

/** Month → value per metric; amounts in yuan as numbers or decimal texts. */
export interface MonthBoard {
  times: string[];
  maps: Record<string, Record<string, number | string>>;
  /** Money the figures leave out for want of a rate. */
  unconverted: UnconvertedMoney[];
}

export interface SummaryRecord {
  dimension?: string | null;
  orderAmount: number;
  sales: number;
  principal: number | string;
  commission: number | string;
  fbafee: number | string;
  refund: number | string;
  setincome: number | string;
  income: number | string;
  profit: number | string;
}

export interface SummaryAnswer {
  records: SummaryRecord[];
  total: number;
  totalRow?: SummaryRecord;
  unconverted: UnconvertedMoney[];
}

export interface TransactionRecord {
  id?: string;
  postedDate?: string | null;
  transactionKind?: string | null;
  amountDescription?: string | null;
  amazonOrderId?: string | null;
  orderId?: string | null;
  sku?: string | null;
  asin?: string | null;
  quantity?: number | null;
  amount: number | string;
  currency?: string | null;
  marketplaceName?: string | null;
}

export interface SettlementHead {
  settlementId: string;
  shopName: string;
  marketplaceCode: string;
  periodStart: string | null;
  periodEnd: string | null;
  depositDate: string | null;
  totalAmount: string;
  currency: string;
  voucherId: string | null;
  voucherLabel: string | null;
}

export interface SubjectMapRow {
  bucket: string;
  subjectCode: string;
}

export type Dimension = 'sku' | 'msku' | 'asin' | 'parentasin' | 'categoryid' | 'owner' | 'groupid' | 'month';

/** Only the filters that hold something. */
function present(body: Record<string, string | number | undefined>): Record<string, string | number> {
  const out: Record<string, string | number> = {};
  for (const [key, value] of Object.entries(body)) if (value !== undefined && value !== '') out[key] = value;
  return out;
}

const records = <T,>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);
const count = (value: unknown) => (typeof value === 'number' ? value : 0);

/** A closed deposit month books the voucher in the next open period; note says so. */
export interface PostedSettlement {
  voucherId: string;
  voucherLabel: string;
  note?: string | null;
}

export const settlementApi = {
  async board(fromDate: string, endDate: string, signal?: AbortSignal): Promise<MonthBoard> {
    const answer = await api.request<MonthBoard | null>(`${ERP}/settlement/getSummaryMonth`, { method: 'POST', body: present({ fromDate, endDate }), signal });
    return { times: Array.isArray(answer?.times) ? answer.times : [], maps: answer?.maps ?? {}, unconverted: readUnconverted(answer) };
  },

  async summary(charttype: Dimension, fromDate: string, endDate: string, currentpage: number, signal?: AbortSignal): Promise<SummaryAnswer> {
    const answer = await api.request<Partial<SummaryAnswer> | null>(`${ERP}/settlementSummarySkuMonth/list`, {
      method: 'POST',
      body: present({ charttype, fromDate, endDate, currentpage, pagesize: 20 }),
      signal,
    });
    return { records: records<SummaryRecord>(answer?.records), total: count(answer?.total), totalRow: answer?.totalRow, unconverted: readUnconverted(answer) };
  },

  async transactions(filter: { fromDate: string; toDate: string; transactionKind: string; search: string }, page: number, signal?: AbortSignal) {
    const answer = await api.request<{ records?: unknown; total?: unknown } | null>(`${ERP}/settlement-transactions/list`, {
      method: 'POST',
      body: present({ ...filter, page, limit: 20 }),
      signal,
    });
    return { records: records<TransactionRecord>(answer?.records), total: count(answer?.total) };
  },

  async settlements(
    filter: { search: string; month: string; notPosted: boolean },
    page: number,
    signal?: AbortSignal,
  ): Promise<{ records: SettlementHead[]; total: number }> {
    const answer = await api.request<{ records?: unknown; total?: unknown } | null>(`${ERP}/settlement/settlements`, {
      method: 'POST',
      body: { ...present({ search: filter.search, month: filter.month, page, limit: 20 }), notPosted: filter.notPosted },
      signal,
    });
    return { records: records<SettlementHead>(answer?.records), total: count(answer?.total) };
  },

  post: (settlementId: string) =>
    api.request<PostedSettlement>(`${ERP}/settlement/post`, { method: 'POST', body: { settlementId } }),

  /** Each posted on its own: the answer names those that could not be, with the reason. */
  postBatch: (settlementIds: string[]) =>
    api.request<{ posted: number; failed: number; results: (Partial<PostedSettlement> & { settlementId: string; error?: string })[] }>(
      `${ERP}/settlement/post-batch`,
      { method: 'POST', body: { settlementIds } },
    ),

  subjectMap: (signal?: AbortSignal) => api.request<SubjectMapRow[]>(`${ERP}/settlement/subject-map`, { signal }),

  saveSubjectMap: (subjects: Record<string, string>) =>
    api.request(`${ERP}/settlement/subject-map`, { method: 'POST', body: { shopId: '0', subjects } }),
};
