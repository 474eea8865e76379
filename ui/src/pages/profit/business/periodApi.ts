import { api } from '@/core/api/api';

export const PERIOD_PAGE_SIZE = 25;

/** What the profit view last asked for; `inheritWindow` says whether the link's named window still applies. */
export interface AppliedQuery {
  from: string;
  to: string;
  page: number;
  inheritWindow: boolean;
}

export interface PeriodLine {
  id: string;
  posted_date: string;
  shop_id: string;
  marketplace_id: string;
  sku: string;
  asin: string;
  order_id: string;
  transaction_type: string;
  amount_description: string;
  currency: string;
  amount: string;
}

export interface CurrencySum {
  currency: string;
  net_amount: string;
  credits: string;
  debits: string;
  line_count: number;
}

export interface PeriodAnswer {
  period: {
    range: string;
    from: string;
    to: string;
    dateBasis: string;
    timezone: string;
    marketplacePeriods?: Array<{ id: string; zone: string }> | null;
  };
  message: string;
  summary?: CurrencySum[] | null;
  unallocatedCount: number;
  total: number;
  records?: PeriodLine[] | null;
}

const CURRENCY = /^[A-Z]{3}$/;

/** The request body for a destination's scope (its query) and the applied query. */
export function periodRequest(scope: URLSearchParams, applied: AppliedQuery): Record<string, string | number> {
  const body: Record<string, string | number> = { from: applied.from, to: applied.to, page: applied.page, pageSize: PERIOD_PAGE_SIZE };
  const value = (key: string) => scope.get(key) || undefined;
  const range = value('range');
  if (applied.inheritWindow && range) {
    body.range = range;
    const asOf = value('asOf');
    if (asOf) body.asOf = asOf;
  }
  body.dateBasis = value('dateBasis') ?? 'site';
  body.timezone = value('timezone') ?? 'Asia/Shanghai';
  const optional: Array<[string, string | undefined]> = [
    ['shopId', value('shopId')],
    ['marketplace', value('marketplace') ?? value('marketplaceId')],
    ['sku', value('sku')],
    ['asin', value('asin')],
  ];
  for (const [key, text] of optional) if (text) body[key] = text;
  const currency = value('currency');
  if (currency && CURRENCY.test(currency)) body.currency = currency;
  return body;
}

export const periodApi = {
  async period(body: Record<string, string | number>, signal?: AbortSignal): Promise<PeriodAnswer | null> {
    return api.request<PeriodAnswer | null>('finance/erp/settlementSummarySkuMonth/period', { method: 'POST', body, signal });
  },
};
