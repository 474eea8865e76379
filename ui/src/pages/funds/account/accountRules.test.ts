import { describe, expect, it } from 'vitest';
import { lineBuckets, moveMethod, numbered, otherCurrencyTotals, ringSlices, totalBalance } from './accountRules';

describe('account rules', () => {
  it.each([
    { balances: ['1,286,452.37', 326108.9], total: 1612561.27 },
    { balances: ['0.10', '0.20'], total: 0.3 },
    { balances: ['abc', null, undefined, '', '5'], total: 5 },
    { balances: [], total: 0 },
  ])('the total card adds $balances to $total', ({ balances, total }) => {
    expect(totalBalance(balances.map((balance) => ({ balance })))).toBe(total);
  });

  it('never adds another currency into the yuan total but sums it apart', () => {
    const accounts = [
      { balance: '100.00', currency: 'CNY' },
      { balance: '84,215.62', currency: 'USD' },
      { balance: '0.10' },
      { balance: '0.20', currency: 'usd' },
      { balance: 5, currency: 'EUR' },
    ];
    expect(totalBalance(accounts)).toBe(100.1);
    expect(otherCurrencyTotals(accounts)).toEqual([
      { currency: 'USD', amount: 84215.82 },
      { currency: 'EUR', amount: 5 },
    ]);
  });

  it('orders buckets 1, 2, 10 and reads their values as balances', () => {
    const buckets = lineBuckets({ 10: { rec: '1.50', pay: 2 }, 2: {}, 1: { rec: 'x', pay: '1,000' }, extra: { rec: 3 } });
    expect(buckets.map((b) => b.n)).toEqual(['1', '2', '10', 'extra']);
    expect(buckets[0]).toEqual({ n: '1', income: 0, expense: 1000 });
    expect(buckets[2]).toEqual({ n: '10', income: 1.5, expense: 2 });
  });

  it('adds the ring total in cents', () => {
    expect(ringSlices([{ name: 'a', pay: '0.10' }, { name: 'b', pay: 0.2 }]).total).toBe(0.3);
  });

  it('moving the first method down numbers it 2 and its neighbour 1', () => {
    const methods = numbered([{ id: 'a', name: '银行卡' }, { id: 'b', name: '支付宝' }, { id: 'c', name: '微信' }]);
    expect(moveMethod(methods, 0, 1).map((m) => [m.id, m.findex])).toEqual([['b', 1], ['a', 2], ['c', 3]]);
    expect(moveMethod(methods, 0, -1)).toBe(methods);
  });
});
