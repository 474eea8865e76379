import { isZero, readDecimal } from '@/components/format/readDecimal';

export interface EntryForm {
  ftype: 'in' | 'out';
  projectid: string;
  /** As typed. */
  amount: string;
  remark: string;
}

export type EntryProblem = 'selectFeeType' | 'amountRequired' | 'amountPositive' | 'selectAccount';

/** A fresh form: income, the first project (none when there are none), nothing typed. */
export const newEntryForm = (projects: { id: string }[]): EntryForm => ({ ftype: 'in', projectid: projects[0]?.id ?? '', amount: '', remark: '' });

/**
 * The first thing that keeps an entry from being sent, in the order the user is told about them:
 * item, amount typed, amount not below zero, account. Zero passes; the service checks the decimals.
 * A page without an account choice (`needsAccount` false) posts to the organisation's default account.
 */
export function entryProblem(form: EntryForm, accountId: string | null | undefined, { needsAccount = true } = {}): EntryProblem | null {
  if (!form.projectid) return 'selectFeeType';
  if (!form.amount.trim()) return 'amountRequired';
  const amount = readDecimal(form.amount.trim());
  // "-0" is zero, and zero passes.
  if (!amount || (amount.negative && !isZero(amount))) return 'amountPositive';
  if (needsAccount && !accountId) return 'selectAccount';
  return null;
}
