import type { EntryPayload, VoucherPayload } from '../accountingApi';
import { centsText, readCents } from '@/core/money/money';
import type { EditorHeader, EditorLine } from './voucherLines';
import { voucherTotals } from './voucherTotals';

/**
 * An amount as the JSON number sent. A whole-cent amount goes as its cents; one with more decimals
 * goes as typed, so the service refuses it by name rather than the editor saving a rounded figure.
 */
function sentAmount(text: string): number {
  const read = readCents(text);
  if (!read) return 0;
  if (read.exact) return read.cents / 100;
  const typed = Number(text.trim());
  return Number.isFinite(typed) ? typed : read.cents / 100;
}

/** An original amount as decimal text without separators; text that is no exact amount goes as typed, for the service to name. */
function sentText(text: string): string {
  const read = readCents(text);
  return read?.exact ? centsText(read.cents) : text.trim();
}

const isNonZero = (text: string) => {
  const read = readCents(text);
  return Boolean(read && (read.cents !== 0 || !read.exact));
};

/** A line counts when anything is in it; fully blank lines are what the editor starts with, not entries. */
export function isKeptLine(line: EditorLine): boolean {
  return Boolean(line.summary.trim() || line.subjectId || isNonZero(line.debitAmount) || isNonZero(line.creditAmount));
}

export function voucherPayload(header: EditorHeader, lines: readonly EditorLine[], voucherStatus: 0 | 1): VoucherPayload {
  const totals = voucherTotals(lines);
  const entries = lines.filter(isKeptLine).map(
    (line, index): EntryPayload => ({
      ...(line.entryId ? { entryId: line.entryId } : {}),
      entryNo: index + 1,
      summary: line.summary,
      subjectId: line.subjectId,
      debitAmount: sentAmount(line.debitAmount),
      creditAmount: sentAmount(line.creditAmount),
      // Texts, so the service reads the decimals as typed; a line without a rate sends neither.
      ...(line.rate.trim() ? { originalAmount: sentText(line.originalAmount), rate: line.rate.trim() } : {}),
      auxiliaryType: line.auxiliaryType,
      auxiliaryId: line.auxiliaryId,
    }),
  );
  return {
    voucherId: header.voucherId,
    voucherType: header.voucherType,
    voucherNo: header.voucherNo,
    voucherDate: header.voucherDate,
    voucherStatus,
    totalAmount: totals.debitCents / 100,
    debitTotal: totals.debitCents / 100,
    creditTotal: totals.creditCents / 100,
    attachmentCount: header.attachmentCount,
    originalDocNo: header.originalDocNo,
    remark: header.remark,
    entries,
  };
}

/** Keys (namespace `vouchers`) of the reasons a save is not sent. */
export type SaveRefusal = 'create.validateNeedEntry' | 'create.validateNeedVoucherNo' | 'create.validateNeedVoucherDate' | 'create.validateNeedTotalAmount';

/** What a save for review needs, checked in this order; an unbalanced voucher is the service's to refuse. */
export function checkForSave(payload: VoucherPayload): SaveRefusal | null {
  if (payload.entries.length === 0) return 'create.validateNeedEntry';
  if (!payload.voucherNo.trim()) return 'create.validateNeedVoucherNo';
  if (!payload.voucherDate.trim()) return 'create.validateNeedVoucherDate';
  if (payload.totalAmount === 0) return 'create.validateNeedTotalAmount';
  return null;
}

/** A draft may be anything but nameless. */
export function checkForDraft(header: EditorHeader): SaveRefusal | null {
  return header.voucherNo.trim() ? null : 'create.validateNeedVoucherNo';
}
