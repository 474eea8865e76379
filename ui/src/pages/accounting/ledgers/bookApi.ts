import { api } from '@/core/api/api';

/*
 * The three-column books (三栏式): the detail ledger of one subject and the general ledger by subject,
 * over a range of months. Balances arrive positive with the side they are on.
 */

const DETAIL_LEDGER = 'finance/accounting/detail-ledger';
const GENERAL_LEDGER = 'finance/accounting/general-ledger';

export type BookRowKind = 'OPENING' | 'ENTRY' | 'MONTH_TOTAL' | 'YEAR_TOTAL';

export interface BookRow {
  rowKind: BookRowKind;
  period: string;
  periodName?: string;
  voucherDate: string;
  voucherId?: string;
  voucherType?: string;
  voucherNo?: string;
  summary: string;
  debitCents: number;
  creditCents: number;
  balanceCents: number;
  /** "借", "贷" or "平". */
  balanceSide: string;
  /** Subjects kept in a foreign currency: the same figures in that currency. */
  originalDebitCents?: number;
  originalCreditCents?: number;
  originalBalanceCents?: number;
  originalBalanceSide?: string;
}

export interface BookSubject {
  subjectId: string;
  subjectCode: string;
  subjectName: string;
  direction: number;
}

export interface BookRange {
  subjectId?: string;
  /** Period codes, YYYYMM; left out, the service takes the current period's year up to it. */
  fromPeriod?: string;
  toPeriod?: string;
}

export interface DetailBookPage {
  subject: BookSubject;
  /** The subject's own currency when it is kept in one; its rows then carry the original amounts. */
  currency?: string | null;
  fromPeriod: string;
  toPeriod: string;
  rows: BookRow[];
  total: number;
}

/** One subject of the general book; one kept in a foreign currency names it, and its rows carry the original amounts. */
export type GeneralBookSubject = BookSubject & { currency?: string | null; rows: BookRow[] };

export interface GeneralBookPage {
  fromPeriod: string;
  toPeriod: string;
  rows: GeneralBookSubject[];
  total: number;
}

const rangeOf = (range: BookRange) => Object.fromEntries(Object.entries(range).filter(([, v]) => v !== undefined && v !== ''));

export const bookApi = {
  detail(range: BookRange, page: { pageNum: number; pageSize: number }, signal?: AbortSignal): Promise<DetailBookPage> {
    return api.request<DetailBookPage>(`${DETAIL_LEDGER}/book`, { method: 'POST', body: { ...rangeOf(range), ...page }, signal });
  },
  general(range: BookRange, page: { pageNum: number; pageSize: number }, signal?: AbortSignal): Promise<GeneralBookPage> {
    return api.request<GeneralBookPage>(`${GENERAL_LEDGER}/book`, { method: 'POST', body: { ...rangeOf(range), ...page }, signal });
  },
  exportDetail(range: BookRange): Promise<void> {
    return api.download(`${DETAIL_LEDGER}/bookExport`, rangeOf(range), `ledger_book_${Date.now()}.xlsx`);
  },
  exportGeneral(range: BookRange): Promise<void> {
    return api.download(`${GENERAL_LEDGER}/bookExport`, rangeOf(range), `general_ledger_book_${Date.now()}.xlsx`);
  },
};
