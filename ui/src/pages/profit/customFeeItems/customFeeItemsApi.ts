import { api } from '@/core/api/api';

const USER_ITEM = 'finance/erp/fin/userItem';

export const CUSTOM_FEE_ITEMS_PAGE_SIZE = 10;

/** A custom fee item; `isused` is true while the saved gross-profit formula names it. */
export interface CustomFeeItem {
  id: string;
  name: string;
  createdate?: string | null;
  isused?: boolean;
}

export const customFeeItemsApi = {
  /** The answer names its rows `rows`; absent rows are none and an absent total is 0. */
  async list(page: number, signal?: AbortSignal): Promise<{ rows: CustomFeeItem[]; total: number }> {
    const answer = await api.request<{ rows?: unknown; total?: unknown } | null>(`${USER_ITEM}/getFinList`, {
      method: 'POST',
      body: { page, size: CUSTOM_FEE_ITEMS_PAGE_SIZE },
      signal,
    });
    return {
      rows: Array.isArray(answer?.rows) ? (answer.rows as CustomFeeItem[]) : [],
      total: typeof answer?.total === 'number' ? answer.total : 0,
    };
  },
  /** `id` null adds a new item. */
  save: (id: string | null, name: string) => api.request(`${USER_ITEM}/saveFinItemName`, { method: 'POST', body: { id, name } }),
  /** A POST, like every change the service takes. */
  remove: (id: string) => api.request(`${USER_ITEM}/deleteFinItem`, { method: 'POST', body: { id } }),
};
