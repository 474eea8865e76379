import { api } from '@/core/api/api';

/** Yuan, dollars, or each marketplace's own currency (sent in small letters). */
export type ReportCurrency = 'CNY' | 'USD' | 'market';
/** '' counts by settlement date, 'acc' by transfer date. */
export type DateType = '' | 'acc';

export interface MonthlyQuery {
  currency: ReportCurrency;
  datetype: DateType;
  fromDate: string;
  endDate: string;
}

/** Column key ("YY-MM", or "all" for the total) → amount, as a number or a decimal text. */
export type MonthValues = Record<string, number | string | null | undefined>;

export interface MonthlyBoard {
  /** The first entry is no month; the others are "YY-MM". */
  times: string[];
  maps: Record<string, MonthValues>;
  localName?: string[] | null;
  localmaps?: Record<string, MonthValues> | null;
}

export const monthlyProfitApi = {
  /** Every field is sent, the empty date type included: the service reads '' as the settlement date. */
  async board(query: MonthlyQuery, signal?: AbortSignal): Promise<MonthlyBoard | null> {
    return api.request<MonthlyBoard | null>('finance/erp/settlement/getSummaryMonth', { method: 'POST', body: { ...query }, signal });
  },
};
