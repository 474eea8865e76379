import { describe, expect, it } from 'vitest';
import { editingAmountText, settledAmountText } from './amountText';

describe('amount text', () => {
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
});
