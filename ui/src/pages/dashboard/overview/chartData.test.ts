import { describe, expect, it } from 'vitest';
import { agingBars, feeSlices, profitRanking } from './chartData';

describe('chart data', () => {
  it('ranks the first 8 entries and only then drops those without profit', () => {
    const profits = [500, 0, 300, -40, 0, 120, 80, 60, 900, 700];
    const entries = profits.map((profit, i) => ({ name: `店铺${i + 1}`, profit }));
    const bars = profitRanking(entries);
    expect(bars).toHaveLength(6);
    expect(bars.map((bar) => bar.name)).toEqual(['店铺1', '店铺3', '店铺4', '店铺6', '店铺7', '店铺8']);
    expect(bars[2]).toEqual({ name: '店铺4', value: -40 });
  });

  it('draws fee slices by size in their fixed order, leaving out empty buckets', () => {
    expect(feeSlices({ out_commission: -120.5, out_adv: 0, out_fba: -80, out_refund: 15, out_other: 0 })).toEqual([
      { name: '佣金', value: 120.5 },
      { name: 'FBA配送', value: 80 },
      { name: '退货', value: 15 },
    ]);
  });

  it('keeps all four aging buckets, empty ones included', () => {
    expect(agingBars({ d014: 1050, d1530: 0, d3160: 200, d60plus: 0 }).map((bar) => [bar.name, bar.value])).toEqual([
      ['0-14天', 10.5],
      ['15-30天', 0],
      ['31-60天', 2],
      ['60天+', 0],
    ]);
  });
});
