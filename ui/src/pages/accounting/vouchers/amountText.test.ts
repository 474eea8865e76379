import { describe, expect, it } from 'vitest';
import { amountDisplay, editingAmountText, readAmount, settledAmountText } from './amountText';

describe('amount text', () => {
  it.each([
    { text: '', read: { kind: 'empty' } },
    { text: '   ', read: { kind: 'empty' } },
    { text: '100', read: { kind: 'ok', cents: 10000 } },
    { text: ' 1234.5 ', read: { kind: 'ok', cents: 123450 } },
    { text: '1,234.50', read: { kind: 'ok', cents: 123450 } },
    { text: '.5', read: { kind: 'ok', cents: 50 } },
    { text: '-12', read: { kind: 'ok', cents: -1200 } },
    { text: '0.10', read: { kind: 'ok', cents: 10 } },
    { text: '12.300', read: { kind: 'ok', cents: 1230 } },
    { text: '50.005', read: { kind: 'tooPrecise' } },
    { text: '0.001', read: { kind: 'tooPrecise' } },
    // What a number field or Number() would take, and a bookkeeper never means.
    { text: '1e3', read: { kind: 'invalid' } },
    { text: '0x10', read: { kind: 'invalid' } },
    { text: 'Infinity', read: { kind: 'invalid' } },
    { text: '12.', read: { kind: 'invalid' } },
    { text: '1,23', read: { kind: 'invalid' } },
    { text: '1.2.3', read: { kind: 'invalid' } },
    { text: '-', read: { kind: 'invalid' } },
    { text: '10000000000000', read: { kind: 'invalid' } },
    { text: '9999999999999.99', read: { kind: 'ok', cents: 999_999_999_999_999 } },
  ])('reads "$text"', ({ text, read }) => expect(readAmount(text)).toEqual(read));

  it.each([
    { text: '1234.5', settled: '1,234.50', editing: '1234.50' },
    { text: '100', settled: '100.00', editing: '100.00' },
    { text: '-1234567', settled: '-1,234,567.00', editing: '-1234567.00' },
    { text: '0', settled: '0.00', editing: '0.00' },
    { text: '50.005', settled: '50.005', editing: '50.005' },
    { text: 'abc', settled: 'abc', editing: 'abc' },
  ])('"$text" shows as "$settled" after leaving and "$editing" when entered again', ({ text, settled, editing }) => {
    expect(settledAmountText(text)).toBe(settled);
    expect(editingAmountText(settledAmountText(text))).toBe(editing);
  });

  it('writes cents with separators and two places', () => {
    expect([5, 123456789, -100].map(amountDisplay)).toEqual(['0.05', '1,234,567.89', '-1.00']);
  });
});
