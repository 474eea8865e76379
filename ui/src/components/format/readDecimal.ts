/**
 * A number held as its decimal digits, so amounts the service sends as text ("1234.565") are rounded
 * exactly as written instead of after a detour through binary floating point.
 */
export interface Decimal {
  negative: boolean;
  /** Integer digits without leading zeros ("0" for none). */
  whole: string;
  /** Fraction digits, possibly empty. */
  fraction: string;
}

const PLAIN = /^([+-]?)(\d*)(?:\.(\d*))?$/;

function fromPlainText(text: string): Decimal | undefined {
  const match = PLAIN.exec(text);
  if (!match || (!match[2] && !match[3])) return undefined;
  return { negative: match[1] === '-', whole: match[2].replace(/^0+/, '') || '0', fraction: match[3] ?? '' };
}

function fromNumber(value: number): Decimal | undefined {
  if (!Number.isFinite(value)) return undefined;
  // toFixed writes the stored binary value exactly (up to 100 places), so a number rounds as the
  // double it is; beyond 1e21 every double is an integer and BigInt spells it out.
  const text = Math.abs(value) < 1e21 ? value.toFixed(40) : BigInt(value).toString();
  return fromPlainText(text);
}

/**
 * Reads what the amount and number formatters accept: a finite number, or a text with optional ","
 * separators, written negative in parentheses "(1,200.5)". Anything else gives undefined.
 */
export function readDecimal(value: unknown): Decimal | undefined {
  if (typeof value === 'number') return fromNumber(value);
  if (typeof value !== 'string') return undefined;
  let text = value.trim().replace(/,/g, '');
  if (!text) return undefined;
  let negated = false;
  if (text.startsWith('(') && text.endsWith(')')) {
    text = text.slice(1, -1).trim();
    negated = true;
  }
  const read = fromPlainText(text) ?? (text ? fromNumber(Number(text)) : undefined);
  return read && negated ? { ...read, negative: !read.negative } : read;
}

/** Rounds to `places` decimals, halves away from zero. */
export function roundDecimal(value: Decimal, places: number): Decimal {
  const digits = value.whole + value.fraction.padEnd(places + 1, '0');
  const keep = value.whole.length + places;
  let kept = digits.slice(0, keep);
  if (Number(digits[keep]) >= 5) kept = (BigInt(kept) + 1n).toString().padStart(keep, '0');
  const whole = kept.slice(0, kept.length - places).replace(/^0+/, '') || '0';
  return { negative: value.negative, whole, fraction: kept.slice(kept.length - places) };
}

export const isZero = (value: Decimal) => /^0*$/.test(value.whole + value.fraction);

export function groupThousands(whole: string): string {
  return whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}
