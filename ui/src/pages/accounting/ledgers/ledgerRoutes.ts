import { returnToOf, voucherEditorRoute, type ReturnTo, type VoucherOpening } from '../accountingRoutes';
import type { DetailLedgerRecord, GeneralLedgerRecord } from '../accountingApi';
import { INITIAL_DETAIL_FILTER, INITIAL_GENERAL_FILTER, type DetailLedgerFilter, type GeneralLedgerFilter } from './ledgerFilters';

export const GENERAL_LEDGER_ROUTE = '/accounting/ledger/general';
export const DETAIL_LEDGER_ROUTE = '/accounting/ledger/detail';
export const SUBJECT_BALANCE_ROUTE = '/accounting/subject-balance';

/** What the general ledger is shown with when the way back leads to it. */
export interface GeneralLedgerState {
  filter: GeneralLedgerFilter;
}

/** What the detail ledger is opened with: its filter, and the page to go back to when another page opened it. */
export interface DetailLedgerState {
  filter: DetailLedgerFilter;
  back?: ReturnTo;
}

const idText = (value: unknown) => (typeof value === 'string' || typeof value === 'number' ? String(value).trim() : '');

/**
 * The detail ledger for a general-ledger row: that subject's entries in that period, first page, and
 * the way back to the general ledger as it was left. Nothing for a row that names no subject or period.
 */
export function detailLedgerOpening(row: GeneralLedgerRecord, generalApplied: GeneralLedgerFilter): DetailLedgerState | undefined {
  const subjectId = idText(row.subjectId);
  const period = idText(row.period);
  if (!subjectId || !period) return undefined;
  return {
    filter: { ...INITIAL_DETAIL_FILTER, subjectId, period },
    back: { path: GENERAL_LEDGER_ROUTE, state: { filter: generalApplied } satisfies GeneralLedgerState },
  };
}

/**
 * The voucher of a detail-ledger row, opened for reading; its way back is the detail ledger as it was
 * left (filter, page and its own way back). Nothing for a row without a voucher.
 */
export function voucherOpening(row: DetailLedgerRecord, detail: DetailLedgerState): { path: string; state: VoucherOpening } | undefined {
  const voucherId = idText(row.voucherId);
  if (!voucherId) return undefined;
  return { path: voucherEditorRoute(voucherId), state: { readOnly: true, returnTo: { path: DETAIL_LEDGER_ROUTE, state: detail } } };
}

const withPage = <F extends { pageNum: number }>(initial: F, carried: unknown): F | undefined => {
  if (!carried || typeof carried !== 'object') return undefined;
  const filter = { ...initial, ...(carried as Partial<F>) };
  return Number.isInteger(filter.pageNum) && filter.pageNum >= 1 ? filter : undefined;
};

/** The general ledger's filter carried back to it; undefined when the page was opened some other way. */
export function generalStateOf(state: unknown): GeneralLedgerFilter | undefined {
  const filter = withPage(INITIAL_GENERAL_FILTER, (state as Partial<GeneralLedgerState> | null | undefined)?.filter);
  if (!filter) return undefined;
  const codes = filter.subjectCodes as unknown;
  const subjectCodes = Array.isArray(codes) ? codes.filter((c): c is string => typeof c === 'string' && c.trim() !== '') : [];
  return { ...filter, subjectCodes };
}

/**
 * The general ledger behind a statement line, as a tab path of its own (the statement stays open in
 * its tab): the subjects its figure is read from, in the statement's period. Nothing for a line that
 * reads no subject (a heading, or a figure typed in).
 */
export function statementLedgerPath(subjectCodes: readonly string[] | null | undefined, period: string): string | undefined {
  const codes = (subjectCodes ?? []).map((c) => c.trim()).filter((c) => c !== '');
  if (codes.length === 0 || !period) return undefined;
  return `${GENERAL_LEDGER_ROUTE}?${new URLSearchParams({ subjectCodes: codes.join(','), period }).toString()}`;
}

/** The filter a statement line's path opens the general ledger with; undefined for any other address. */
export function generalFilterOfSearch(search: string): GeneralLedgerFilter | undefined {
  const params = new URLSearchParams(search);
  const subjectCodes = (params.get('subjectCodes') ?? '').split(',').map((c) => c.trim()).filter((c) => c !== '');
  const period = (params.get('period') ?? '').trim();
  if (subjectCodes.length === 0) return undefined;
  return { ...INITIAL_GENERAL_FILTER, subjectCodes, period };
}

/** The detail ledger's opening; undefined when the page was opened from the menu. */
export function detailStateOf(state: unknown): DetailLedgerState | undefined {
  const carried = state as Partial<DetailLedgerState> | null | undefined;
  const filter = withPage(INITIAL_DETAIL_FILTER, carried?.filter);
  return filter ? { filter, back: returnToOf(carried?.back) } : undefined;
}
