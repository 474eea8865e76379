/*
 * The accounting paths one page opens from another, and what such an opening carries. Pages of the
 * area open each other in the tab they are shown in, so the way back is part of what they hand over.
 */

export const VOUCHER_EDITOR_ROUTE = '/accounting/vouchers/create';
export const voucherEditorRoute = (voucherId: string) => `${VOUCHER_EDITOR_ROUTE}?voucherId=${encodeURIComponent(voucherId)}`;

/** Where a page opened from another goes back to: that page's path and the state it was left in. */
export interface ReturnTo {
  path: string;
  state?: unknown;
}

/** How another page (a ledger) opens a voucher: for reading only, with its own way back. */
export interface VoucherOpening {
  readOnly?: boolean;
  returnTo?: ReturnTo;
}

export function returnToOf(value: unknown): ReturnTo | undefined {
  const path = (value as Partial<ReturnTo> | null | undefined)?.path;
  return typeof path === 'string' && path.startsWith('/') ? { path, state: (value as ReturnTo).state } : undefined;
}

/** What a navigation state says about how the voucher was opened; nothing for an ordinary opening. */
export function voucherOpeningOf(state: unknown): VoucherOpening {
  if (!state || typeof state !== 'object') return {};
  const { readOnly, returnTo } = state as VoucherOpening;
  return { readOnly: readOnly === true, returnTo: returnToOf(returnTo) };
}
