import { readDecimal, roundDecimal } from './readDecimal';

/**
 * An amount as whole cents, exactly, through its decimal digits; values that are not numbers count
 * as 0, as every total on the pages treats them.
 */
export function amountCents(value: unknown): bigint {
  const d = readDecimal(value);
  if (!d) return 0n;
  const r = roundDecimal(d, 2);
  const cents = BigInt(r.whole) * 100n + BigInt(r.fraction);
  return r.negative ? -cents : cents;
}

/** Cents as plain decimal text with two places, which the formatters read exactly: -5n → "-0.05". */
export function centsAmount(cents: bigint): string {
  const negative = cents < 0n;
  const abs = negative ? -cents : cents;
  return `${negative ? '-' : ''}${abs / 100n}.${String(abs % 100n).padStart(2, '0')}`;
}

/** Sums amounts exactly in cents; values that are not numbers count as 0. */
export function sumAmounts(values: unknown[]): string {
  return centsAmount(values.reduce<bigint>((sum, value) => sum + amountCents(value), 0n));
}
