import { describe, expect, it } from 'vitest';
import { currentStep, defaultAccountOf, overdrawnAccounts, poolGroupKey, statusChip } from './paymentRules';

describe('payment rules', () => {
  it('puts the progress on the right step for every status, a rejected request on all four done', () => {
    const cases: [unknown, number][] = [[undefined, 1], [null, 1], [0, 1], [1, 2], [2, 4], [3, 5]];
    for (const [status, step] of cases) expect(currentStep(status), String(status)).toBe(step);
  });

  it.each([
    { name: 'each line from its own account', chosen: '', overdrawn: [{ id: 'a', name: 'A', balance: 0.3, after: -0.1 }] },
    { name: 'every line from the chosen account', chosen: 'b', overdrawn: [{ id: 'b', name: 'B', balance: 0.5, after: -0.1 }] },
    { name: 'an account that covers them', chosen: 'c', overdrawn: [] },
  ])('warns of the accounts a payment would overdraw: $name', ({ chosen, overdrawn }) => {
    const lines = [
      { payacc: 'a', payprice: '0.10' },
      { payacc: 'a', payprice: 0.3 },
      { payacc: 'b', payprice: '0.20' },
    ];
    const accounts = [
      { id: 'a', name: 'A', balance: '0.30' },
      { id: 'b', name: 'B', balance: 0.5 },
      { id: 'c', name: 'C', balance: '1,000.00' },
    ];
    expect(overdrawnAccounts(lines, chosen, accounts)).toEqual(overdrawn);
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
