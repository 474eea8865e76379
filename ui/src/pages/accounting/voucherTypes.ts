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

/** An entry line as the service sends it inside a voucher. Identifiers arrive as text or numbers. */
export interface VoucherEntryRecord {
  entryId?: string | number | null;
  entryNo?: number | null;
  summary?: string | null;
  subjectId?: string | number | null;
  subjectName?: string | null;
  debitAmount?: number | string | null;
  creditAmount?: number | string | null;
}

/** A voucher as the list and the load call send it. */
export interface VoucherRecord {
  voucherId: string | number;
  voucherType?: string | null;
  voucherNo?: string | null;
  voucherDate?: string | null;
  voucherStatus?: number | null;
  attachmentCount?: number | null;
  originalDocNo?: string | null;
  preparerBy?: string | null;
  auditorBy?: string | null;
  remark?: string | null;
  createdTime?: string | null;
  entries?: VoucherEntryRecord[] | null;
}

/** The list answer: one page of vouchers, `total` counting vouchers rather than entry rows. */
export interface VoucherPage {
  rows?: VoucherRecord[] | null;
  total?: number | null;
}
