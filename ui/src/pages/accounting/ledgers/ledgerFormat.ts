import { EMPTY_VALUE } from '@/components/format/formatAmount';

export type BalanceSide = 'debit' | 'credit';

const DEBIT_TEXTS = new Set(['debit', '借', '1']);

/**
 * The side a ledger row's direction names, read from its text form as the service sends it: "debit",
 * "借" and "1" (so the code 1 too) are debit, any other value credit, and nothing (an empty or missing
 * value) no side at all, as for a zero balance.
 */
export function balanceSideOf(direction: unknown): BalanceSide | null {
  if (direction === null || direction === undefined) return null;
  const text = String(direction).trim();
  if (!text) return null;
  return DEBIT_TEXTS.has(text) ? 'debit' : 'credit';
}

/** "记-001": the word and the number; the number alone without a word; "—" without a number. */
export function voucherNoText(voucherType: unknown, voucherNo: unknown): string {
  const number = voucherNo === null || voucherNo === undefined ? '' : String(voucherNo).trim();
  if (!number) return EMPTY_VALUE;
  const word = typeof voucherType === 'string' ? voucherType.trim() : '';
  return word ? `${word}-${number}` : number;
}

/**
 * Rows with the identity the table keys them by: the service's own id, else the row's position on the
 * page, so a row the service sent without one is still shown.
 */
export function withRowIds<R>(rows: R[], idOf: (row: R) => unknown): (R & { id: string })[] {
  return rows.map((row, index) => {
    const id = idOf(row);
    return { ...row, id: id === null || id === undefined || id === '' ? `#${index}` : String(id) };
  });
}
