import { groupThousands } from '@/components/format/readDecimal';

/** The largest amount the service keeps: 9 999 999 999 999.99. */
export const MAX_AMOUNT_CENTS = 999_999_999_999_999;

/** What an amount cell holds, read strictly: only plain decimals, with or without "," groups. */
export type AmountReading =
  | { kind: 'empty' }
  | { kind: 'ok'; cents: number }
  /** More than two decimals: shown on the line at once, never rounded behind the user's back. */
  | { kind: 'tooPrecise' }
  | { kind: 'invalid' };

// "1234.5", "1,234.50", "-12", ".5"; never "1e3", "0x10", "12.", "1,23" or "Infinity".
const STRICT = /^(-)?(\d{1,3}(?:,\d{3})+|\d+)?(?:\.(\d+))?$/;

export function readAmount(text: string): AmountReading {
  const trimmed = text.trim();
  if (!trimmed) return { kind: 'empty' };
  const match = STRICT.exec(trimmed);
  if (!match || (match[2] === undefined && match[3] === undefined)) return { kind: 'invalid' };
  const fraction = match[3] ?? '';
  if (fraction.length > 2 && !/^0*$/.test(fraction.slice(2))) return { kind: 'tooPrecise' };
  const whole = (match[2] ?? '0').replace(/,/g, '');
  const magnitude = Number(whole) * 100 + Number(fraction.slice(0, 2).padEnd(2, '0'));
  if (!Number.isSafeInteger(magnitude) || magnitude > MAX_AMOUNT_CENTS) return { kind: 'invalid' };
  return { kind: 'ok', cents: match[1] && magnitude !== 0 ? -magnitude : magnitude };
}

/** How a read amount is shown once the cell is left: "1,234.50", "-5.00". */
export function amountDisplay(cents: number): string {
  const magnitude = Math.abs(cents);
  const whole = groupThousands(String(Math.floor(magnitude / 100)));
  return `${cents < 0 ? '-' : ''}${whole}.${String(magnitude % 100).padStart(2, '0')}`;
}

/** The text of a cell after leaving it: a readable amount in the display form, anything else as typed. */
export function settledAmountText(text: string): string {
  const read = readAmount(text);
  return read.kind === 'ok' ? amountDisplay(read.cents) : text;
}

/** The text to edit on entering a cell: the separators go, so the caret moves over digits only. */
export const editingAmountText = (text: string): string => (readAmount(text).kind === 'ok' ? text.replace(/,/g, '') : text);
