import { EMPTY_VALUE } from './formatAmount';
import { groupThousands, isZero, readDecimal, roundDecimal } from './readDecimal';

/** Quantities and rates: thousands separators, a leading "-" for negatives, "—" for anything not a number. */
export function formatNumber(value: unknown, decimals = 0): string {
  const read = readDecimal(value);
  if (!read) return EMPTY_VALUE;
  const places = Math.max(0, Math.floor(decimals));
  const rounded = roundDecimal(read, places);
  const body = groupThousands(rounded.whole) + (places ? `.${rounded.fraction}` : '');
  return rounded.negative && !isZero(rounded) ? `-${body}` : body;
}
