import { describe, expect, it } from 'vitest';
import { readOverview } from './readOverview';

describe('reading the overview', () => {
  it('counts unreadable figures as 0 but keeps a left-out optional figure absent', () => {
    const overview = readOverview({
      meta: { currency: 'EUR' },
      cashFlow: { net: 'oops', inflow: { total: '10.00' }, outflow: {}, receivable: { total: 3, aging: { d014: 'x' } }, dso: 'soon', trend: [{ bucket: 'W1', inflow: 'x' }] },
      profitHealth: { revenue: '99.90', netMargin: null, grossProfit: 'later', byShop: [{ shopId: 's-9', profit: '12' }, 'not an entry'] },
    })!;
    expect(overview.currency).toBe('EUR');
    expect(overview.cashFlow).toMatchObject({ net: 0, inflow: 1000, outflow: 0, receivable: 300, dso: 0, cashBalance: undefined, payable: undefined });
    expect(overview.cashFlow!.aging).toEqual({ d014: 0, d1530: 0, d3160: 0, d60plus: 0 });
    expect(overview.cashFlow!.trend).toEqual([{ bucket: 'W1', inflow: 0, outflow: 0, net: 0 }]);
    expect(overview.profitHealth).toMatchObject({ revenue: 9990, netProfit: 0, netMargin: undefined, grossProfit: 0, opex: undefined });
    // A shop without a name is shown by its id; a list entry that is not an object is skipped.
    expect(overview.profitHealth.byShop).toEqual([{ name: 's-9', profit: 12 }]);
    expect(overview.settlement).toBeUndefined();
    expect(overview.alerts).toEqual([]);
  });

  it.each([null, 'ok', [], {}, { unrelated: 1 }])('finds no overview in %j', (answer) => {
    expect(readOverview(answer)).toBeUndefined();
  });
});
