import { INITIAL_VOUCHER_FILTER, type VoucherFilter } from './voucherFilter';

/** Where the two voucher pages live in a tab's router. */
export const VOUCHER_LIST_ROUTE = '/accounting/vouchers';
export { VOUCHER_EDITOR_ROUTE, voucherEditorRoute } from '../accountingRoutes';

/**
 * The navigation state between the two pages: the list hands the editor the filter and page it shows,
 * and the editor hands them back, so the user returns to the list as they left it.
 */
export interface VoucherListState {
  listFilter: VoucherFilter;
}

/** The list's filter carried in a navigation state; undefined when the page was opened some other way. */
export function listFilterOf(state: unknown): VoucherFilter | undefined {
  const carried = (state as Partial<VoucherListState> | null | undefined)?.listFilter;
  if (!carried || typeof carried !== 'object') return undefined;
  const filter = { ...INITIAL_VOUCHER_FILTER, ...carried };
  return Number.isInteger(filter.pageNum) && filter.pageNum >= 1 ? filter : undefined;
}
