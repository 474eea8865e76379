import { groupThousands, isZero, readDecimal, roundDecimal } from './readDecimal';

export const EMPTY_VALUE = '—';

const CURRENCY_SYMBOLS: Record<string, string> = {
  CNY: '¥',
  USD: '$',
  EUR: '€',
  GBP: '£',
  // The yen is not the yuan: "¥" alone belongs to the book currency.
  JPY: 'JP¥',
  CAD: 'CA$',
  AUD: 'A$',
  MXN: 'MX$',
};

export function currencyPrefix(currency?: string | null): string {
  const code = currency?.trim();
  if (!code) return '';
  return CURRENCY_SYMBOLS[code.toUpperCase()] ?? `${code} `;
}

/**
 * "($1,234.50)" for -1234.5 USD: accountants read parentheses as negative. Two decimals, none for
 * JPY; "—" for anything that is not a number.
 */
export function formatAmount(value: unknown, currency?: string | null): string {
  const read = readDecimal(value);
  if (!read) return EMPTY_VALUE;
  const places = currency?.trim().toUpperCase() === 'JPY' ? 0 : 2;
  const rounded = roundDecimal(read, places);
  const body = currencyPrefix(currency) + groupThousands(rounded.whole) + (places ? `.${rounded.fraction}` : '');
  // An amount that rounds to zero is shown as zero, not as "(0.00)".
  return rounded.negative && !isZero(rounded) ? `(${body})` : body;
}
