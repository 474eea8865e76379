import { groupThousands, isZero, readDecimal, roundDecimal, type Decimal } from '@/components/format/readDecimal';

export const AMOUNT_UNITS = ['1', '1000', '10000'] as const;
export type AmountUnit = (typeof AMOUNT_UNITS)[number];

export interface MonthOption {
  value: string;
  label: string;
}

const two = (n: number) => String(n).padStart(2, '0');

/**
 * This month and the twelve before it, newest first: "202403" labelled "2024年03月" in either language.
 * Given the books' period codes, only the months that have a period; when none has, all thirteen, so
 * the service can say what is missing rather than the page offering nothing.
 */
export function monthOptions(today: Date, periodCodes?: ReadonlySet<string>): MonthOption[] {
  const out: MonthOption[] = [];
  for (let back = 0; back <= 12; back += 1) {
    const d = new Date(today.getFullYear(), today.getMonth() - back, 1);
    const year = d.getFullYear();
    const month = two(d.getMonth() + 1);
    out.push({ value: `${year}${month}`, label: `${year}年${month}月` });
  }
  const held = periodCodes ? out.filter((option) => periodCodes.has(option.value)) : out;
  return held.length > 0 ? held : out;
}

/** The month's label, or the value itself when it is not among the options. */
export const monthLabel = (options: MonthOption[], value: string) => options.find((o) => o.value === value)?.label ?? value;

/** The decimal moved left by the unit's zeros: dividing by 1000 or 10000 exactly, without floating point. */
function divideByUnit(value: Decimal, unit: AmountUnit): Decimal {
  const places = unit.length - 1;
  if (places === 0) return value;
  const whole = value.whole.padStart(places + 1, '0');
  return { negative: value.negative, whole: whole.slice(0, -places).replace(/^0+(?=\d)/, ''), fraction: whole.slice(-places) + value.fraction };
}

/**
 * A statement amount in the chosen unit: grouped thousands, exactly 2 decimals in yuan and 4 in the
 * larger units; negatives with a leading minus, as en-US groups numbers; "0.00" for a missing or unreadable value.
 */
export function formatReportAmount(value: unknown, unit: AmountUnit): string {
  const read = value === null || value === undefined || value === '' ? undefined : readDecimal(value);
  if (!read) return '0.00';
  const rounded = roundDecimal(divideByUnit(read, unit), unit === '1' ? 2 : 4);
  const body = `${groupThousands(rounded.whole)}.${rounded.fraction}`;
  // Statements keep the minus sign where other amounts take parentheses: their layout is fixed as a grouped number.
  return rounded.negative && !isZero(rounded) ? `-${body}` : body;
}

/** A number read from a value the service sends as number or text; NaN when there is none. */
export function numberOf(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return Number.NaN;
}

/** Lines (or items) by line number ascending, a missing number counting as 0; equal numbers keep their order. */
export function byLineNumber<T extends { lineNumber?: number | null }>(rows: readonly T[]): T[] {
  return [...rows].sort((a, b) => (a.lineNumber ?? 0) - (b.lineNumber ?? 0));
}

/** Indentation of a line: 20 px for every level below 1. */
export const indentOf = (level: unknown) => {
  const n = Number(level);
  return Number.isFinite(n) && n > 1 ? (n - 1) * 20 : 0;
};
