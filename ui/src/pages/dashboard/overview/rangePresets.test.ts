import { describe, expect, it } from 'vitest';
import { presetRange } from './rangePresets';

describe('preset dates', () => {
  it.each([
    { today: [2024, 3, 15], preset: 'lastMonth', from: '2024-02-01', to: '2024-02-29' },
    { today: [2023, 3, 15], preset: 'lastMonth', from: '2023-02-01', to: '2023-02-28' },
    { today: [2024, 3, 15], preset: 'thisYear', from: '2024-01-01', to: '2024-03-15' },
    { today: [2024, 3, 15], preset: '7d', from: '2024-03-08', to: '2024-03-15' },
    { today: [2024, 3, 15], preset: '30d', from: '2024-02-14', to: '2024-03-15' },
    { today: [2024, 3, 15], preset: '90d', from: '2023-12-16', to: '2024-03-15' },
    { today: [2024, 3, 15], preset: 'thisMonth', from: '2024-03-01', to: '2024-03-15' },
    { today: [2024, 1, 10], preset: 'lastMonth', from: '2023-12-01', to: '2023-12-31' },
    { today: [2024, 1, 3], preset: '7d', from: '2023-12-27', to: '2024-01-03' },
    { today: [2024, 3, 15], preset: 'nextWeek', from: '2024-02-14', to: '2024-03-15' },
  ])('on $today, $preset runs from $from to $to', ({ today: [y, m, d], preset, from, to }) => {
    // Late in the day, so a range counted in milliseconds across a clock change would land on the wrong day.
    expect(presetRange(preset, new Date(y, m - 1, d, 23, 30))).toEqual({ fromDate: from, toDate: to });
  });
});
