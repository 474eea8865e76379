import type { EntryExportFilter, VoucherSearch } from '../accountingApi';

export interface VoucherFilter {
  pageNum: number;
  pageSize: number;
  voucherNo: string;
  summary: string;
  subjectId: string | null;
  preparerBy: string;
  /** Months, "YYYY-MM"; empty for no bound. */
  voucherDateStart: string;
  voucherDateEnd: string;
  /** A status code ("0"-"3"), empty for every status. */
  voucherStatus: string;
}

export const INITIAL_VOUCHER_FILTER: VoucherFilter = {
  pageNum: 1,
  pageSize: 10,
  voucherNo: '',
  summary: '',
  subjectId: null,
  preparerBy: '',
  voucherDateStart: '',
  voucherDateEnd: '',
  voucherStatus: '',
};

const present = (text: string) => text.trim() || undefined;

/**
 * The list query of a searched filter; an empty filter is left out rather than sent as an empty text,
 * so two filters that ask the same thing are one cache entry.
 */
export function voucherSearch(filter: VoucherFilter): VoucherSearch {
  return {
    pageNum: filter.pageNum,
    pageSize: filter.pageSize,
    voucherNo: present(filter.voucherNo),
    summary: present(filter.summary),
    subjectId: filter.subjectId ?? undefined,
    preparerBy: present(filter.preparerBy),
    voucherDateStart: present(filter.voucherDateStart),
    voucherDateEnd: present(filter.voucherDateEnd),
    voucherStatus: present(filter.voucherStatus),
  };
}

/** The export narrows by subject and summary only, whatever else the list is filtered by. */
export function voucherExportFilter(filter: VoucherFilter): EntryExportFilter {
  return {
    ...(filter.subjectId ? { subjectId: filter.subjectId } : {}),
    ...(present(filter.summary) ? { summary: filter.summary.trim() } : {}),
  };
}

/** Whether a filter hidden in the advanced popover is set, so its button can say so. */
export function hasAdvancedFilter(filter: VoucherFilter): boolean {
  return Boolean(present(filter.voucherNo) || present(filter.summary) || filter.subjectId || present(filter.preparerBy));
}
