import { describe, expect, it } from 'vitest';
import { currentStep, defaultAccountOf, poolGroupKey, statusChip, sumAmounts } from './paymentRules';

describe('payment rules', () => {
  it('puts the progress on the right step for every status, a rejected request on all four done', () => {
    const cases: [unknown, number][] = [[undefined, 1], [null, 1], [0, 1], [1, 2], [2, 4], [3, 5]];
    for (const [status, step] of cases) expect(currentStep(status), String(status)).toBe(step);
  });

  it('sums pay lines exactly in cents and counts what is no number as 0', () => {
    expect(sumAmounts(['0.10', '0.20', 0.3])).toBe('0.60');
    expect(sumAmounts(['1,200.50', 'abc', null, undefined, '99.999'])).toBe('1300.50');
    expect(sumAmounts([])).toBe('0.00');
    expect(sumAmounts(['-5', '2.5'])).toBe('-2.50');
  });

  it('gives every group without a supplier one key, so they expand together', () => {
    expect(poolGroupKey(undefined)).toBe(poolGroupKey(null));
    expect(poolGroupKey('')).toBe(poolGroupKey(undefined));
    expect(poolGroupKey('7')).not.toBe(poolGroupKey('8'));
  });

  it('preselects only an account marked default and knows the four status chips', () => {
    expect(defaultAccountOf([{ id: '1' }, { id: '2', isdefault: true }])).toBe('2');
    expect(defaultAccountOf([{ id: '1', isdefault: false }])).toBe('');
    expect([0, 1, 2, 3].map((s) => statusChip(s)?.tone)).toEqual(['warning', 'primary', 'success', 'danger']);
    expect(statusChip(7)).toBeNull();
    expect(statusChip('1')).toBeNull();
  });
});
