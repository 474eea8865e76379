import { describe, expect, it } from 'vitest';
import { periodsOf } from './homeApi';
import { accountFigures, monthFigures, periodFigures } from './homeFigures';

describe('overview figures', () => {
  it.each([
    { balances: ['1,200.50', 300, '0.10'], total: '1500.60', count: 3 },
    // Unreadable balances count as 0 but the account still counts.
    { balances: ['abc', null, undefined, '', '12.34'], total: '12.34', count: 5 },
    { balances: ['-5', '2.5'], total: '-2.50', count: 2 },
    { balances: ['12,345,678,901,234.56', '0.01'], total: '12345678901234.57', count: 2 },
    { balances: [], total: '0.00', count: 0 },
  ])('accounts $balances total $total over $count', ({ balances, total, count }) => {
    expect(accountFigures(balances.map((balance) => ({ balance })))).toEqual({ total, count });
  });

  it('leaves accounts kept in another currency out of the yuan total', () => {
    const accounts = [{ balance: '100.00', currency: 'CNY' }, { balance: '8,600.00', currency: 'USD' }, { balance: '0.50', currency: 'cny' }, { balance: '1.00' }];
    expect(accountFigures(accounts)).toEqual({ total: '101.50', count: 3 });
  });

  it.each([
    { insum: '1,000.00', outsum: '250.5', income: '1000.00', expense: '250.50', net: '749.50', negative: false },
    { insum: 100, outsum: '100.01', income: '100.00', expense: '100.01', net: '-0.01', negative: true },
    { insum: 'n/a', outsum: undefined, income: '0.00', expense: '0.00', net: '0.00', negative: false },
    { insum: '0.1', outsum: '0.3', income: '0.10', expense: '0.30', net: '-0.20', negative: true },
  ])('month $insum in, $outsum out', ({ insum, outsum, ...expected }) => {
    expect(monthFigures({ insum, outsum })).toEqual(expected);
  });

  it.each([
    {
      name: 'the first of two current periods, counting open and closing ones',
      periods: [
        { periodName: '2024年1月', periodStatus: 3, isCurrent: 0 },
        { periodName: '2024年2月', periodStatus: 2, isCurrent: 1 },
        { periodName: '2024年3月', periodStatus: 1, isCurrent: 1 },
        { periodName: '2024年4月', periodStatus: '3', isCurrent: '0' },
      ],
      current: '2024年2月',
      unclosed: 2,
    },
    { name: 'no period marked current', periods: [{ periodName: '2024年1月', periodStatus: 1, isCurrent: 0 }], current: null, unclosed: 1 },
    { name: 'no periods', periods: [], current: null, unclosed: 0 },
  ])('periods: $name', ({ periods, current, unclosed }) => expect(periodFigures(periods)).toEqual({ current, unclosed }));

  it.each([
    { name: 'a bare list', answer: [{ periodName: 'A' }] },
    { name: 'its rows', answer: { rows: [{ periodName: 'A' }], data: [{ periodName: 'B' }] } },
    { name: 'its data', answer: { data: [{ periodName: 'A' }] } },
  ])('reads the period list from $name', ({ answer }) => expect(periodsOf(answer)).toEqual([{ periodName: 'A' }]));

  it.each([null, 'text', { rows: 'no' }, { total: 3 }])('reads %j as no periods', (answer) => expect(periodsOf(answer)).toEqual([]));
});
