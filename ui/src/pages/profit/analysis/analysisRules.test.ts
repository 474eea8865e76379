import { describe, expect, it } from 'vitest';
import { isEmptySummary, isValidPeriod, previousMonth } from './analysisRules';

describe('profit analysis rules', () => {
  it.each([
    { now: new Date(2025, 0, 15), from: '2024-12-01', to: '2024-12-31' },
    { now: new Date(2025, 2, 1), from: '2025-02-01', to: '2025-02-28' },
    { now: new Date(2025, 2, 31, 23, 59), from: '2025-02-01', to: '2025-02-28' },
    { now: new Date(2024, 2, 10), from: '2024-02-01', to: '2024-02-29' },
  ])('opens on $now.toDateString() with $from to $to', ({ now, from, to }) => {
    expect(previousMonth(now)).toEqual({ fromDate: from, toDate: to });
  });

  it.each([
    { from: '2025-02-01', to: '2025-02-28', valid: true },
    { from: '2025-02-28', to: '2025-02-28', valid: true },
    { from: '2025-03-01', to: '2025-02-28', valid: false },
    { from: '', to: '2025-02-28', valid: false },
    { from: '2025-02-01', to: '', valid: false },
  ])('a period $from..$to is valid: $valid', ({ from, to, valid }) => expect(isValidPeriod(from, to)).toBe(valid));

  it.each([
    { name: 'no source lines, even with amounts', summary: { sourceLineCount: 0, income: '12.00' }, total: 3, empty: true },
    { name: 'source lines', summary: { sourceLineCount: 2, income: '0.00' }, total: 0, empty: false },
    { name: 'no count, no rows, zero texts', summary: { income: '0.00', expense: '0', profit: 0 }, total: 0, empty: true },
    { name: 'no count but rows', summary: { income: '0.00' }, total: 1, empty: false },
    { name: 'no count but orders', summary: { orderCount: 2 }, total: 0, empty: false },
    { name: 'no count but an amount', summary: { expense: '3.10' }, total: 0, empty: false },
  ])('a summary with $name is empty: $empty', ({ summary, total, empty }) => expect(isEmptySummary(summary, total)).toBe(empty));
});
