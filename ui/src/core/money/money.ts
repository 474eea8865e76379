import { formatAmount } from '@/components/format/formatAmount';
import { groupThousands, readDecimal, roundDecimal } from '@/components/format/readDecimal';

/*
 * Money in the interface is integer cents from the moment it is read until a table or a field draws
 * it. Typed text is read strictly (parseAmount): what the service would refuse or read otherwise is
 * refused here, with a reason, instead of being sent as some other number. What the service sends is
 * read leniently (readCents): it is already an amount, perhaps with separators or in parentheses.
 */

/** The largest amount the service keeps: 9 999 999 999 999.99. */
export const MAX_AMOUNT_CENTS = 999_999_999_999_999;

/** What a typed amount is: its cents, or why it is none. */
export type AmountReading =
  | { kind: 'ok'; cents: number }
  /** Nothing typed: a field that needs an amount refuses it, an optional one counts it as none. */
  | { kind: 'empty' }
  /** A third decimal: never rounded behind the user's back; `cents` is what it would round to. */
  | { kind: 'tooPrecise'; cents: number }
  /** Below zero where only zero or more is taken. */
  | { kind: 'negative' }
  /** Not a plain decimal: "1e3", "0x10", "12.", "1,23", "Infinity", or beyond what the service keeps. */
  | { kind: 'invalid' };

export interface ParseOptions {
  /** Whether an amount below zero is taken (the default) or refused. */
  negative?: 'allowed' | 'refused';
}

// "1234.5", "1,234.50", "-12", ".5"; with "," only as thousands groups.
const PLAIN_AMOUNT = /^(-)?(\d{1,3}(?:,\d{3})+|\d+)?(?:\.(\d+))?$/;

const signed = (negative: boolean, magnitude: number) => (negative && magnitude !== 0 ? -magnitude : magnitude);

/** Reads a typed amount into cents, or the reason it is not one. */
export function parseAmount(text: string, { negative = 'allowed' }: ParseOptions = {}): AmountReading {
  const trimmed = text.trim();
  if (!trimmed) return { kind: 'empty' };
  const match = PLAIN_AMOUNT.exec(trimmed);
  if (!match || (match[2] === undefined && match[3] === undefined)) return { kind: 'invalid' };
  const isNegative = match[1] !== undefined;
  const whole = (match[2] ?? '0').replace(/,/g, '');
  const fraction = match[3] ?? '';
  const magnitude = Number(whole) * 100 + Number(fraction.slice(0, 2).padEnd(2, '0'));
  if (!Number.isSafeInteger(magnitude) || magnitude > MAX_AMOUNT_CENTS) return { kind: 'invalid' };
  if (isNegative && negative === 'refused' && /[1-9]/.test(whole + fraction)) return { kind: 'negative' };
  if (/[1-9]/.test(fraction.slice(2))) {
    const rounded = roundDecimal({ negative: isNegative, whole, fraction }, 2);
    return { kind: 'tooPrecise', cents: signed(isNegative, Number(rounded.whole + rounded.fraction)) };
  }
  return { kind: 'ok', cents: signed(isNegative, magnitude) };
}

/**
 * What a typed amount counts for in a running total: its cents, rounded when it has a third
 * decimal (its field already says it cannot be saved so), and 0 for anything else.
 */
export function typedCents(text: string): number {
  const read = parseAmount(text);
  return read.kind === 'ok' || read.kind === 'tooPrecise' ? read.cents : 0;
}

/**
 * An optional typed amount as the JSON number a body sends: empty is 0, anything unreadable is
 * undefined, so the form refuses it rather than sending some other figure.
 */
export function typedAmount(text: string, options?: ParseOptions): number | undefined {
  const read = parseAmount(text, options);
  if (read.kind === 'empty') return 0;
  return read.kind === 'ok' ? read.cents / 100 : undefined;
}

export interface CentsReading {
  /** Whole cents, rounded half away from zero when the value had more than two decimals. */
  cents: number;
  /** False when rounding was needed. */
  exact: boolean;
}

/**
 * Reads an amount the service sent (a number, or text with "," groups or in parentheses) into
 * integer cents through its decimal digits, so "0.1" and "0.2" are 10 and 20 cents and never a
 * binary fraction. Undefined for nothing, empty text or anything that is not a number.
 */
export function readCents(value: unknown): CentsReading | undefined {
  const read = readDecimal(value);
  if (!read) return undefined;
  const rounded = roundDecimal(read, 2);
  const magnitude = Number(rounded.whole + rounded.fraction);
  if (!Number.isSafeInteger(magnitude)) return undefined;
  return { cents: signed(rounded.negative, magnitude), exact: !/[1-9]/.test(read.fraction.slice(2)) };
}

/** A service amount in cents; 0 for anything that is not a number, as every total on the pages counts it. */
export const centsOf = (value: unknown): number => readCents(value)?.cents ?? 0;

/**
 * A figure the service sent that is not money (a count, a day count, a chart's value, a flag), read
 * as leniently as an amount: "1,234.5" and "(80)" too; 0 for anything that is not a number.
 */
export function numberOf(value: unknown): number {
  const read = readDecimal(value);
  if (!read) return 0;
  const number = Number(`${read.negative ? '-' : ''}${read.whole}.${read.fraction || '0'}`);
  return Number.isFinite(number) ? number : 0;
}

/** Sums service amounts exactly in cents; values that are not numbers count as 0. */
export const sumCents = (values: readonly unknown[]): number => values.reduce<number>((sum, value) => sum + centsOf(value), 0);

/** Cents as plain decimal text with two places, as the service reads it: 1230 → "12.30", -5 → "-0.05". */
export function centsText(cents: number): string {
  const magnitude = Math.abs(cents);
  return `${cents < 0 ? '-' : ''}${Math.floor(magnitude / 100)}.${String(magnitude % 100).padStart(2, '0')}`;
}

/** Cents as an amount field shows them once left: "1,234.50", "-5.00", so reading it again gives the same cents. */
export function fieldText(cents: number): string {
  const magnitude = Math.abs(cents);
  return `${cents < 0 ? '-' : ''}${groupThousands(String(Math.floor(magnitude / 100)))}.${String(magnitude % 100).padStart(2, '0')}`;
}

/** The money format of every table and total: thousands separators, two places, negatives in parentheses, "—" for none. */
export function formatCents(cents: number | null | undefined, currency?: string | null): string {
  return formatAmount(cents === null || cents === undefined ? undefined : centsText(cents), currency);
}
