/** The voucher words, in the order the editor offers them. */
export const VOUCHER_WORDS = ['记', '收', '付', '转'] as const;
export type VoucherWord = (typeof VOUCHER_WORDS)[number];

export const isVoucherWord = (value: unknown): value is VoucherWord => VOUCHER_WORDS.includes(value as VoucherWord);

/** 0 draft, 1 pending review, 2 reviewed, 3 posted, 4 voided. */
export type VoucherStatus = 0 | 1 | 2 | 3 | 4;

/**
 * Only drafts and vouchers pending review may still change; everything else (and a status the
 * interface does not know) is shown, never saved.
 */
export const isEditableStatus = (status: number | null | undefined): boolean => status === 0 || status === 1;
