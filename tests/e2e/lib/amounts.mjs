import assert from 'node:assert/strict';

const SYMBOLS = { USD: '$', CNY: '¥', EUR: '€', GBP: '£' };

/**
 * The amount as the pages write it, from the service's decimal text of at most two places: thousands
 * grouped, two decimals, negatives in parentheses. With `currency`, its symbol goes first ("$1,234.50",
 * "($12.30)"), or the code and a space for a currency without one; without, the bare number, as the
 * reports write it.
 */
export function amountText(value, currency) {
  const match = /^(-?)(\d+)(?:\.(\d{1,2}))?$/.exec(String(value));
  assert.ok(match, `an amount with at most two decimals: ${value}`);
  const [, minus, whole, fraction = ''] = match;
  const symbol = currency === undefined ? '' : (SYMBOLS[currency] ?? `${currency} `);
  const body = `${symbol}${whole.replace(/^0+(?=\d)/, '').replace(/\B(?=(\d{3})+(?!\d))/g, ',')}.${fraction.padEnd(2, '0')}`;
  return minus && /[1-9]/.test(whole + fraction) ? `(${body})` : body;
}
