import { fieldText, typedCents } from '@/core/money/money';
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
 * Each line counts rounded to cents, so the totals shown are exactly the sum of what the lines show
 * and the service (which keeps cents) reaches the same totals.
 */
export function voucherTotals(lines: readonly EditorLine[]): VoucherTotals {
  let debitCents = 0;
  let creditCents = 0;
  for (const line of lines) {
    debitCents += typedCents(line.debitAmount);
    creditCents += typedCents(line.creditAmount);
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
  const amount = fieldText(Math.abs(totals.differenceCents));
  const short = totals.differenceCents > 0 ? { creditAmount: amount } : { debitAmount: amount };
  return { ...blankLine(), summary, ...short };
}
