import type { FundAccount, LineAnswer, PaymentMethod, PieSlice } from '../fundsApi';

/** A balance as a number: a text has its "," removed; anything unreadable counts as 0. */
export function balanceOf(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0;
  if (typeof value !== 'string') return 0;
  const read = Number(value.replace(/,/g, '').trim());
  return value.trim() !== '' && Number.isFinite(read) ? read : 0;
}

/** The book currency: the total card, the all-accounts journal and its statistics are in it. */
export const BOOK_CURRENCY = 'CNY';

const currencyOf = (a: Pick<FundAccount, 'currency'>) => (a.currency || BOOK_CURRENCY).toUpperCase();

/** Whether an account's money is yuan, so that it may be added into a yuan total (no currency: yuan). */
export const inBookCurrency = (a: { currency?: string | null }) => (a.currency || BOOK_CURRENCY).toUpperCase() === BOOK_CURRENCY;

/**
 * The total card's balance: the sum of the yuan accounts' balances, added in cents so that 0.1 + 0.2
 * shows as 0.30 (the amounts come as decimal texts, each exact to the cent). An account in another
 * currency is never added in: its money is summed apart, per currency, by `otherCurrencyTotals`.
 */
export function totalBalance(accounts: Pick<FundAccount, 'balance' | 'currency'>[]): number {
  const cents = accounts.filter(inBookCurrency).reduce((sum, a) => sum + Math.round(balanceOf(a.balance) * 100), 0);
  return cents / 100;
}

/** The balances of the accounts outside the book currency, one sum per currency, in the order first met. */
export function otherCurrencyTotals(accounts: Pick<FundAccount, 'balance' | 'currency'>[]): { currency: string; amount: number }[] {
  const cents = new Map<string, number>();
  for (const a of accounts) {
    const currency = currencyOf(a);
    if (currency === BOOK_CURRENCY) continue;
    cents.set(currency, (cents.get(currency) ?? 0) + Math.round(balanceOf(a.balance) * 100));
  }
  return [...cents].map(([currency, sum]) => ({ currency, amount: sum / 100 }));
}

export interface LineBucket {
  n: string;
  income: number;
  expense: number;
}

/** Buckets in the order of their names: whole numbers ascending, any others after them as received. */
export function lineBuckets(answer: LineAnswer): LineBucket[] {
  const names = Object.keys(answer);
  const numeric = names.filter((n) => /^\d+$/.test(n)).sort((a, b) => Number(a) - Number(b));
  const others = names.filter((n) => !/^\d+$/.test(n));
  return [...numeric, ...others].map((n) => ({ n, income: balanceOf(answer[n]?.rec), expense: balanceOf(answer[n]?.pay) }));
}

export function ringSlices(answer: PieSlice[]): { slices: { name: string; value: number }[]; total: number } {
  const slices = answer.map((s) => ({ name: s.name, value: balanceOf(s.pay) }));
  return { slices, total: slices.reduce((sum, s) => sum + Math.round(s.value * 100), 0) / 100 };
}

/** The methods numbered 1..n in the order received. */
export const numbered = (methods: PaymentMethod[]): PaymentMethod[] => methods.map((m, i) => ({ ...m, findex: i + 1 }));

/** Swaps a method with its neighbour above (-1) or below (+1) and numbers all again. */
export function moveMethod(methods: PaymentMethod[], index: number, step: -1 | 1): PaymentMethod[] {
  const other = index + step;
  if (other < 0 || other >= methods.length) return methods;
  const next = [...methods];
  [next[index], next[other]] = [next[other], next[index]];
  return numbered(next);
}
