import { readCents } from '../cents';
import { amountDisplay, readAmount } from './amountText';
import { blankLine, type EditorLine } from './voucherLines';

export interface VoucherTotals {
  debitCents: number;
  creditCents: number;
  /** Debit minus credit. */
  differenceCents: number;
  /** In whole cents "differ by less than 0.01" means equal. */
  balanced: boolean;
}

/**
 * What a typed amount counts for: its cents, 0 for nothing or text that is not a plain decimal. One
 * with a third decimal counts rounded, as the line already says it cannot be saved so.
 */
export function amountCents(text: string): number {
  const read = readAmount(text);
  if (read.kind === 'ok') return read.cents;
  return read.kind === 'tooPrecise' ? (readCents(text)?.cents ?? 0) : 0;
}

/**
 * Each line counts rounded to cents, so the totals shown are exactly the sum of what the lines show
 * and the service (which keeps cents) reaches the same totals.
 */
export function voucherTotals(lines: readonly EditorLine[]): VoucherTotals {
  let debitCents = 0;
  let creditCents = 0;
  for (const line of lines) {
    debitCents += amountCents(line.debitAmount);
    creditCents += amountCents(line.creditAmount);
  }
  const differenceCents = debitCents - creditCents;
  return { debitCents, creditCents, differenceCents, balanced: differenceCents === 0 };
}

/**
 * The line that closes the gap: the difference goes on the short side, in whole cents. Null when the
 * voucher already balances.
 */
export function autoBalanceLine(totals: VoucherTotals, summary: string): EditorLine | null {
  if (totals.balanced) return null;
  const amount = amountDisplay(Math.abs(totals.differenceCents));
  const short = totals.differenceCents > 0 ? { creditAmount: amount } : { debitAmount: amount };
  return { ...blankLine(), summary, ...short };
}
