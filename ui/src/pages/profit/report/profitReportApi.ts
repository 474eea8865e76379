import { readUnconverted, type UnconvertedMoney } from '@/components/feedback/readUnconverted';
import { api } from '@/core/api/api';

export type ReportView = 'sku' | 'msku' | 'asin' | 'parentasin' | 'categoryid' | 'groupid';
export type ReportCurrency = 'CNY' | 'USD' | 'MARKET';
export type SearchType = 'msku' | 'asin' | 'parentasin' | 'sku' | 'name';
export type PriceType = 1 | 2 | 3;

export const REPORT_VIEWS: ReportView[] = ['sku', 'msku', 'asin', 'parentasin', 'categoryid', 'groupid'];
export const REPORT_CURRENCIES: ReportCurrency[] = ['CNY', 'USD', 'MARKET'];
export const SEARCH_TYPES: SearchType[] = ['msku', 'asin', 'parentasin', 'sku', 'name'];
export const PROFIT_PAGE_SIZE = 20;

/** A figure as the service sends it: a number or a decimal text, absent when the books have no source for it. */
export type Figure = number | string | null | undefined;
export type Figures = Record<string, unknown>;

export interface ProfitRow {
  [figure: string]: unknown;
  image?: string | null;
  sku?: string | null;
  pname?: string | null;
  msku?: string | null;
  mname?: string | null;
  ownername?: string | null;
  asin?: string | null;
  parentasin?: string | null;
  categoryname?: string | null;
  groupname?: string | null;
  marketname?: string | null;
  summary?: Figures | null;
}

/** What the whole query left out or could not work out, said above the table. */
export interface ReportNotes {
  unconverted: UnconvertedMoney[];
  /** Rows whose formula divides by zero: they show no profit and the total leaves them out. */
  withoutProfitRows: number;
  /** Rows sold without a unit cost: their 采购成本 is not a cost of goods. */
  withoutCostRows: number;
}

export interface ReportQuery {
  charttype: ReportView;
  currency: ReportCurrency;
  fatype: SearchType;
  search: string;
  fromDate: string;
  endDate: string;
}

export interface SavedFormula {
  formulaData: string;
  pricetype: PriceType;
}

/** The body of the list and of the export: the search text trimmed, and left out when empty. */
export function queryBody(query: ReportQuery, currentpage: number) {
  const { search, ...rest } = query;
  const trimmed = search.trim();
  return { ...rest, ...(trimmed ? { search: trimmed } : {}), currentpage, pagesize: PROFIT_PAGE_SIZE };
}

const LIST = 'finance/erp/settlementSummarySkuMonth/list';
const EXPORT = 'finance/erp/settlementSummarySkuMonth/downloadList';
const FORMULA = 'finance/erp/fin/settlementFormula';

export const profitReportApi = {
  async list(query: ReportQuery, page: number, signal?: AbortSignal): Promise<{ records: ProfitRow[]; total: number; notes: ReportNotes }> {
    const answer = await api.post<{ records?: unknown; total?: unknown; withoutProfitRows?: unknown; withoutCostRows?: unknown } | null>(
      LIST,
      queryBody(query, page),
      signal,
    );
    const count = (value: unknown) => (typeof value === 'number' && value > 0 ? value : 0);
    return {
      records: Array.isArray(answer?.records) ? (answer.records as ProfitRow[]) : [],
      total: typeof answer?.total === 'number' ? answer.total : 0,
      notes: {
        unconverted: readUnconverted(answer),
        withoutProfitRows: count(answer?.withoutProfitRows),
        withoutCostRows: count(answer?.withoutCostRows),
      },
    };
  },
  export: (query: ReportQuery, fileName: string) => api.download(EXPORT, queryBody(query, 1), fileName),
  async loadFormula(): Promise<SavedFormula> {
    const answer = await api.get<{ formulaData?: unknown; pricetype?: unknown } | null>(`${FORMULA}/loadformula`);
    const price = Number(answer?.pricetype);
    return {
      formulaData: typeof answer?.formulaData === 'string' ? answer.formulaData : '',
      pricetype: price === 2 || price === 3 ? price : 1,
    };
  },
  saveFormula: (formula: string, pricetype: PriceType) =>
    // A change, so a POST like every other one (the service takes no GET that saves).
    api.post(`${FORMULA}/formulaSave`, { formuladata: formula.trim(), pricetype: String(pricetype) }),
};
