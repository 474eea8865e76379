import { api } from '@/core/api/api';

/*
 * The payment-form calls shared by the payment request, payment order and payment pool pages. Ids
 * travel as text; a batch call's body is the id array itself.
 */

const FORM = 'finance/erp/payment-form';
const ACCOUNT = 'finance/erp/account';

/** One payment form (request) row; amounts are numbers or numeric texts, times local date-time texts. */
export interface PaymentForm {
  id: string;
  number?: string | null;
  purnumber?: string | null;
  /** The supplier paid, from the suppliers the requests name. */
  supplierName?: string | null;
  paymethod?: string | null;
  auditstatus?: number | null;
  price?: number | string | null;
  creatorname?: string | null;
  createtime?: string | null;
  auditorname?: string | null;
  audittime?: string | null;
  paytime?: string | null;
  remark?: string | null;
}

export interface PaymentFormDetail {
  form?: PaymentForm & { image?: string | null; mname?: string | null; sku?: string | null; paymethodId?: string | null; estimatedPayDate?: string | null };
  paylist: PayListEntry[];
}

export interface PayListEntry {
  id: string;
  projectname?: string | null;
  projectId?: string | null;
  sku?: string | null;
  quantity?: number | null;
  payprice?: number | string | null;
  createdate?: string | null;
  /** Set once the line is paid: its posting in the fund journal and when. */
  postingId?: string | null;
  paydate?: string | null;
}

export interface PayLine {
  id?: string;
  image?: string | null;
  mname?: string | null;
  sku?: string | null;
  number?: string | null;
  purnumber?: string | null;
  creatorname?: string | null;
  createtime?: string | null;
  project?: string | null;
  payprice?: number | string | null;
  paymethod?: string | null;
  /** The account that pays unless the payer chooses another. */
  payacc?: string | null;
  /** The payee: the request's supplier and the bank it is paid into. */
  supplierName?: string | null;
  bankName?: string | null;
  bankAccountName?: string | null;
  bankAccountNo?: string | null;
}

export interface PayAccount {
  id: string;
  name: string;
  isdefault?: boolean;
}

/** The list filter as the page holds it; empty members are left out of the request. */
export interface PaymentFormFilter {
  status?: string;
  paymethod?: string;
  dateType?: string;
  fromDate?: string;
  toDate?: string;
  searchtype?: string;
  search?: string;
  remark?: string;
}

export interface PaymentFormPage {
  records: PaymentForm[];
  total: number;
}

export interface PoolForm {
  id: string;
  number?: string | null;
  purnumber?: string | null;
  paymethod?: string | null;
  audittime?: string | null;
  amount?: number | string | null;
}

export interface PoolGroup {
  supplierId?: string | null;
  supplierName?: string | null;
  count?: number;
  amount?: number | string | null;
  forms?: PoolForm[];
}

export interface Pool {
  summary?: { count?: number; amount?: number | string; suppliers?: number };
  groups: PoolGroup[];
}

const listOf = <T>(answer: unknown): T[] => (Array.isArray(answer) ? (answer as T[]) : []);

export function presentPaymentFilter(filter: PaymentFormFilter): PaymentFormFilter {
  const out: PaymentFormFilter = {};
  for (const [key, value] of Object.entries(filter) as [keyof PaymentFormFilter, string | undefined][]) {
    if (value !== undefined && value.trim() !== '') out[key] = value.trim();
  }
  return out;
}

const batch = (call: string) => (ids: string[]) => api.request(`${FORM}/${call}`, { method: 'POST', body: ids });

export const paymentsApi = {
  methods: async (signal?: AbortSignal) => listOf<{ id: string; name: string }>(await api.request(`${ACCOUNT}/getPaymentMethod`, { signal })),
  accounts: async (paymethod: string, signal?: AbortSignal) =>
    listOf<PayAccount>(await api.request(`${ACCOUNT}/getPaymentAccount`, { query: { paymethod }, signal })),
  async list(filter: PaymentFormFilter, page: number, limit: number, signal?: AbortSignal): Promise<PaymentFormPage> {
    const answer = await api.request<Partial<PaymentFormPage> | null>(`${FORM}/list`, {
      method: 'POST',
      body: { ...presentPaymentFilter(filter), page, limit },
      signal,
    });
    return { records: listOf<PaymentForm>(answer?.records), total: typeof answer?.total === 'number' ? answer.total : 0 };
  },
  async detail(id: string, signal?: AbortSignal): Promise<PaymentFormDetail> {
    const answer = await api.request<Partial<PaymentFormDetail> | null>(`${FORM}/getdetail`, { query: { id }, signal });
    return { form: answer?.form ?? undefined, paylist: listOf<PayListEntry>(answer?.paylist) };
  },
  payPreview: async (ids: string[], signal?: AbortSignal) => listOf<PayLine>(await api.request(`${FORM}/getData`, { method: 'POST', body: ids, signal })),
  /** Creates a request (no id) or replaces one pending review; answers its id and number. */
  save: (body: Record<string, unknown>) => api.request<{ id: string; number: string }>(`${FORM}/save`, { method: 'POST', body }),
  suppliers: async (signal?: AbortSignal) =>
    listOf<{ id: string; name: string; bankName?: string; bankAccountNo?: string }>(await api.request(`${FORM}/suppliers`, { signal })),
  approve: batch('approve'),
  /** Rejects requests pending review and voids reviewed ones. */
  sendBack: batch('approveReturn'),
  /** With the payer's choice of account and day, or the ids alone to pay as the requests stand. */
  pay: (ids: string[], choice?: { payacc: string; paydate: string }) =>
    api.request(`${FORM}/paymentForm`, {
      method: 'POST',
      body: choice ? { ids, ...(choice.payacc ? { payacc: choice.payacc } : {}), ...(choice.paydate ? { paydate: choice.paydate } : {}) } : ids,
    }),
  /** Sent as a POST: the remark changes the record. */
  saveRemark: (id: string, remark: string) => api.request(`${FORM}/updateRemark`, { method: 'POST', body: { id, remark } }),
  changeMethod: (paymethod: string, payacc: string, entryList: string[]) =>
    api.request(`${FORM}/updatePay`, { method: 'POST', body: { paymethod, payacc, entryList } }),
  async pool(search: string, signal?: AbortSignal): Promise<Pool> {
    const answer = await api.request<Partial<Pool> | null>('finance/erp/payment-pool/list', {
      method: 'POST',
      body: search.trim() ? { search: search.trim() } : {},
      signal,
    });
    return { summary: answer?.summary ?? undefined, groups: listOf<PoolGroup>(answer?.groups) };
  },
};
