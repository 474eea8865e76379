/** Where the two voucher pages live in a tab's router. */
export const VOUCHER_LIST_ROUTE = '/accounting/vouchers';
export const VOUCHER_EDITOR_ROUTE = '/accounting/vouchers/create';

export const voucherEditorRoute = (voucherId: string) => `${VOUCHER_EDITOR_ROUTE}?voucherId=${encodeURIComponent(voucherId)}`;
