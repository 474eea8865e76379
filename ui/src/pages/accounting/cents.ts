import { formatAmount } from '@/components/format/formatAmount';
import { readDecimal, roundDecimal } from '@/components/format/readDecimal';

export interface CentsReading {
  /** Whole cents, rounded half away from zero when the text had more than two decimals. */
  cents: number;
  /** False when rounding was needed: the service refuses such an amount, so the field says so. */
  exact: boolean;
}

/**
 * Reads an amount (typed text, or a number or text from the service) into integer cents through its
 * decimal digits, so "0.1" and "0.2" are 10 and 20 cents and never a binary fraction. Undefined for
 * nothing, empty text or text that is not a number.
 */
export function readCents(value: unknown): CentsReading | undefined {
  const read = readDecimal(value);
  if (!read) return undefined;
  const rounded = roundDecimal(read, 2);
  const magnitude = Number(rounded.whole + rounded.fraction);
  if (!Number.isSafeInteger(magnitude)) return undefined;
  const cents = rounded.negative && magnitude !== 0 ? -magnitude : magnitude;
  return { cents, exact: /^0*$/.test(read.fraction.slice(2)) };
}

/** Cents as plain decimal text with two places: 1230 → "12.30", -5 → "-0.05". */
export function centsText(cents: number): string {
  const magnitude = Math.abs(cents);
  const whole = Math.floor(magnitude / 100);
  const fraction = String(magnitude % 100).padStart(2, '0');
  return `${cents < 0 ? '-' : ''}${whole}.${fraction}`;
}

/** The money format of every table and total: thousands separators, two places, negatives in parentheses. */
export function formatCents(cents: number | null | undefined): string {
  return formatAmount(cents === null || cents === undefined ? undefined : centsText(cents));
}
