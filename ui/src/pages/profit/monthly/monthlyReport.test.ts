import { describe, expect, it } from 'vitest';
import type { MonthlyBoard } from './monthlyProfitApi';
import { formatCell, monthHeading, reportLayout } from './monthlyReport';

const board = (maps: MonthlyBoard['maps'], extra: Partial<MonthlyBoard> = {}): MonthlyBoard => ({ times: ['all', '24-02', '24-03'], maps, ...extra });

describe('monthly profit layout', () => {
  it.each([
    { value: 12.5, rate: true, shown: '12.50%' },
    { value: -3, rate: true, shown: '(3.00)%' },
    { value: '-1234.5', rate: false, shown: '(1,234.50)' },
    { value: '0', rate: false, shown: '0.00' },
    { value: undefined, rate: false, shown: '' },
    { value: null, rate: true, shown: '' },
  ])('shows $value (rate: $rate) as "$shown"', ({ value, rate, shown }) => expect(formatCell(value, rate)).toBe(shown));

  it('reads "24-03" as 2024-03', () => expect(monthHeading('24-03')).toBe('2024-03'));

  it('skips the first column key and keeps the report order whatever order the answer has', () => {
    const layout = reportLayout(
      board({
        accountconverted_total: { '24-03': 5 },
        out_advRate: { '24-02': -3, all: '2.5' },
        in_principal: { '24-02': '100', '24-03': 200, all: '300' },
        in_sum: { all: 300 },
      }),
    )!;
    expect(layout.months).toEqual(['24-02', '24-03']);
    expect(layout.rows.map((r) => [r.label, r.kind])).toEqual([
      ['in_sum', 'incomeTotal'],
      ['in_principal', 'income'],
      ['out_advRate', 'rate'],
      ['accountconverted_total', 'total'],
    ]);
    expect(layout.rows[1]).toMatchObject({ cells: ['100.00', '200.00'], total: '300.00' });
    expect(layout.rows[2]).toMatchObject({ cells: ['(3.00)%', ''], total: '2.50%' });
    expect(layout.rows[0].cells).toEqual(['', '']);
  });

  it('the expense total is the sum of the lines under it, invoiced advertising included', () => {
    const layout = reportLayout(
      board({
        in_principal: { all: '100' },
        out_sum: { '24-02': '10.10', '24-03': '20.00', all: '30.10' },
        out_adv: { '24-02': '4.10', '24-03': '20.00', all: '24.10' },
        out_adv_invoice: { '24-03': '0.20', all: '0.20' },
        out_advRate: { all: 24.1 },
        out_commission: { '24-02': '6.00', all: '6.00' },
      }),
    )!;
    const expenses = layout.rows.filter((r) => r.kind === 'expense');
    expect(expenses.map((r) => r.label)).toEqual(['out_adv', 'out_adv_invoice', 'out_commission']);
    expect(layout.rows.find((r) => r.label === 'out_sum')).toMatchObject({ cells: ['10.10', '20.20'], total: '30.30' });
  });

  it.each([
    { name: 'a null answer', answer: null },
    { name: 'other metrics without sales', answer: board({ out_sum: { all: 1 }, converted_total: { all: 2 } }) },
    { name: 'no maps at all', answer: { times: ['all'] } as unknown as MonthlyBoard },
  ])('has nothing to show for $name', ({ answer }) => expect(reportLayout(answer)).toBeNull());

  it('a single column key leaves the item and total columns alone', () => {
    const layout = reportLayout({ times: ['all'], maps: { in_principal: { all: 7 } } })!;
    expect(layout.months).toEqual([]);
    expect(layout.rows[0]).toMatchObject({ cells: [], total: '7.00' });
  });

  it('lists local fees in the order named, empty where a month has none', () => {
    const layout = reportLayout(
      board({ in_principal: { all: 1 } }, { localName: ['房租', '头程运费'], localmaps: { 房租: { '24-03': '3000', all: '3000' }, 头程运费: { '24-02': '-12.5' } } }),
    )!;
    expect(layout.localFees.map((f) => [f.label, f.cells, f.total])).toEqual([
      ['房租', ['', '3,000.00'], '3,000.00'],
      ['头程运费', ['(12.50)', ''], ''],
    ]);
  });
});
