import type { DetailLedgerExportFilter, DetailLedgerSearch, GeneralLedgerExportFilter, GeneralLedgerSearch } from '../accountingApi';

export interface GeneralLedgerFilter {
  pageNum: number;
  pageSize: number;
  subjectId: string | null;
  /** Set when a statement line opened the ledger: only the subjects its figure is read from. */
  subjectCodes: string[];
  period: string;
  /** Days, "YYYY-MM-DD"; empty for none. */
  createdTime: string;
  updatedTime: string;
}

export const INITIAL_GENERAL_FILTER: GeneralLedgerFilter = {
  pageNum: 1,
  pageSize: 10,
  subjectId: null,
  subjectCodes: [],
  period: '',
  createdTime: '',
  updatedTime: '',
};

export interface DetailLedgerFilter {
  pageNum: number;
  pageSize: number;
  subjectId: string | null;
  /** A period code, set only when the general ledger opened the page on one of its rows. */
  period: string;
  voucherDate: string;
  voucherNo: string;
  summary: string;
  createdTime: string;
}

export const INITIAL_DETAIL_FILTER: DetailLedgerFilter = {
  pageNum: 1,
  pageSize: 10,
  subjectId: null,
  period: '',
  voucherDate: '',
  voucherNo: '',
  summary: '',
  createdTime: '',
};

/** Set texts, trimmed; empty ones are left out of a body rather than sent as "". */
function present<K extends string>(values: Record<K, string | null>): Partial<Record<K, string>> {
  const out: Partial<Record<K, string>> = {};
  for (const key of Object.keys(values) as K[]) {
    const text = values[key]?.trim();
    if (text) out[key] = text;
  }
  return out;
}

const codesOf = (f: GeneralLedgerFilter) => (f.subjectCodes.length > 0 ? { subjectCodes: f.subjectCodes } : {});

export function generalSearch(f: GeneralLedgerFilter): GeneralLedgerSearch {
  return {
    pageNum: f.pageNum,
    pageSize: f.pageSize,
    ...codesOf(f),
    ...present({ subjectId: f.subjectId, period: f.period, createdTime: f.createdTime, updatedTime: f.updatedTime }),
  };
}

/** The general-ledger export narrows by subject and period only; the days do not narrow it. */
export function generalExportFilter(f: GeneralLedgerFilter): GeneralLedgerExportFilter {
  return { ...codesOf(f), ...present({ subjectId: f.subjectId, period: f.period }) };
}

export function detailSearch(f: DetailLedgerFilter): DetailLedgerSearch {
  return {
    pageNum: f.pageNum,
    pageSize: f.pageSize,
    ...present({ subjectId: f.subjectId, period: f.period, voucherDate: f.voucherDate, voucherNo: f.voucherNo, summary: f.summary, createdTime: f.createdTime }),
  };
}

/**
 * The detail-ledger export narrows by subject, number and summary, and by the period the general
 * ledger opened the page on (so the file holds the entries on screen); the days do not narrow it.
 */
export function detailExportFilter(f: DetailLedgerFilter): DetailLedgerExportFilter {
  return present({ subjectId: f.subjectId, period: f.period, voucherNo: f.voucherNo, summary: f.summary });
}
