import { afterAll, describe, expect, it } from 'vitest';
import { formatAmount } from './formatAmount';
import { formatDate, formatDateTime } from './formatDate';
import { formatNumber } from './formatNumber';

// Set before the case tables below build their dates, so every date in this file is read in the zone.
const zone = process.env.TZ;
process.env.TZ = 'America/Los_Angeles';
afterAll(() => {
  process.env.TZ = zone;
});

describe('amount', () => {
  it.each([
    { value: '(1,200.5)', currency: undefined, shown: '(1,200.50)' },
    { value: -1234.5, currency: 'USD', shown: '($1,234.50)' },
    { value: 0, currency: undefined, shown: '0.00' },
    { value: -0.001, currency: undefined, shown: '0.00' },
    { value: 1000, currency: 'JPY', shown: 'JP¥1,000' },
    { value: '1234.5', currency: 'JPY', shown: 'JP¥1,235' },
    { value: 1000, currency: 'SGD', shown: 'SGD 1,000.00' },
    { value: '12.345', currency: 'EUR', shown: '€12.35' },
    { value: '-2.345', currency: 'GBP', shown: '(£2.35)' },
    { value: '999.995', currency: 'CAD', shown: 'CA$1,000.00' },
    // Amounts sent as text are rounded as written, even past what a double holds exactly.
    { value: '12345678901234567.89', currency: 'CNY', shown: '¥12,345,678,901,234,567.89' },
    { value: ' 1,000 ', currency: '', shown: '1,000.00' },
    { value: 'abc', currency: 'USD', shown: '—' },
    { value: '', currency: 'USD', shown: '—' },
    { value: null, currency: 'USD', shown: '—' },
    { value: undefined, currency: undefined, shown: '—' },
    { value: Number.NaN, currency: undefined, shown: '—' },
    { value: Number.POSITIVE_INFINITY, currency: undefined, shown: '—' },
    { value: { amount: 1 }, currency: undefined, shown: '—' },
  ])('$value $currency → $shown', ({ value, currency, shown }) => expect(formatAmount(value, currency)).toBe(shown));
});

describe('number', () => {
  it.each([
    { value: 1234567, decimals: undefined, shown: '1,234,567' },
    { value: -1234.5, decimals: 1, shown: '-1,234.5' },
    { value: '(3)', decimals: 2, shown: '-3.00' },
    { value: 2.5, decimals: 0, shown: '3' },
    { value: -2.5, decimals: 0, shown: '-3' },
    { value: 'x', decimals: 0, shown: '—' },
  ])('$value with $decimals decimals → $shown', ({ value, decimals, shown }) => expect(formatNumber(value, decimals)).toBe(shown));
});

describe('dates west of UTC', () => {
  it('runs in a zone behind UTC', () => expect(new Date(2024, 2, 5).getTimezoneOffset()).toBeGreaterThan(0));

  it.each([
    { value: '2024-03-05', date: '2024-03-05', dateTime: '2024-03-05 00:00:00' },
    { value: '2024-01-01', date: '2024-01-01', dateTime: '2024-01-01 00:00:00' },
    { value: '2024-03-05 23:30:15', date: '2024-03-05', dateTime: '2024-03-05 23:30:15' },
    { value: '2024-03-05T23:30', date: '2024-03-05', dateTime: '2024-03-05 23:30:00' },
    { value: '2024-03-06T02:00:00Z', date: '2024-03-05', dateTime: '2024-03-05 18:00:00' },
    { value: Date.UTC(2024, 2, 6, 2), date: '2024-03-05', dateTime: '2024-03-05 18:00:00' },
    { value: new Date(2024, 11, 31, 9, 5, 7), date: '2024-12-31', dateTime: '2024-12-31 09:05:07' },
    { value: '2024-02-30', date: '—', dateTime: '—' },
    { value: '', date: '—', dateTime: '—' },
    { value: 'soon', date: '—', dateTime: '—' },
    { value: null, date: '—', dateTime: '—' },
  ])('$value', ({ value, date, dateTime }) => {
    expect(formatDate(value)).toBe(date);
    expect(formatDateTime(value)).toBe(dateTime);
  });
});
