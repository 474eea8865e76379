import { describe, expect, it } from 'vitest';
import { defaultRange } from './expenseDates';

describe('default range', () => {
  it.each([
    { now: new Date(2025, 2, 18, 9, 30), fromDate: '2025-03-01', toDate: '2025-03-18' },
    { now: new Date(2025, 2, 1, 0, 0, 1), fromDate: '2025-03-01', toDate: '2025-03-01' },
    { now: new Date(2024, 11, 31, 23, 59), fromDate: '2024-12-01', toDate: '2024-12-31' },
  ])('on $now the day book covers $fromDate to $toDate', ({ now, fromDate, toDate }) => {
    expect(defaultRange(now)).toEqual({ fromDate, toDate });
  });
});
