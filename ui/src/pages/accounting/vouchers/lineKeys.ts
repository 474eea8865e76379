import { fieldText, parseAmount, typedCents } from '@/core/money/money';
import type { EditorLine } from './voucherLines';

export type AmountSide = 'debitAmount' | 'creditAmount';
export const otherSide = (side: AmountSide): AmountSide => (side === 'debitAmount' ? 'creditAmount' : 'debitAmount');

/** The cells of a line in the order Enter walks them. */
export const LINE_CELLS = ['summary', 'subject', 'debitAmount', 'creditAmount'] as const;
export type LineCell = (typeof LINE_CELLS)[number];

/**
 * "=" in an amount cell: the amount that balances the voucher, put on this line. The line's own
 * amounts are left out of the sums; when the gap lies on the other side the amount goes there.
 */
export function balancingChange(lines: readonly EditorLine[], index: number, side: AmountSide): Partial<EditorLine> | null {
  let debit = 0;
  let credit = 0;
  lines.forEach((line, at) => {
    if (at === index) return;
    debit += typedCents(line.debitAmount);
    credit += typedCents(line.creditAmount);
  });
  const gap = side === 'debitAmount' ? credit - debit : debit - credit;
  if (gap === 0) return null;
  return gap > 0 ? { [side]: fieldText(gap), [otherSide(side)]: '' } : { [side]: '', [otherSide(side)]: fieldText(-gap) };
}

/** Space in an amount cell: the amount changes sides, whatever text it holds. */
export function swappedSides(line: EditorLine): Partial<EditorLine> {
  return { debitAmount: line.creditAmount, creditAmount: line.debitAmount };
}

/** "//" typed as a summary takes the summary of the line above (nothing changes on the first line). */
export function summaryTyped(lines: readonly EditorLine[], index: number, typed: string): string {
  if (typed.trim() !== '//' || index === 0) return typed;
  return lines[index - 1].summary;
}

/** Whether an amount cell is worth moving past: anything readable and not zero. */
export const hasAmount = (text: string) => {
  const read = parseAmount(text);
  return read.kind === 'ok' && read.cents !== 0;
};
