import { describe, expect, it } from 'vitest';
import { valueBody, type ValueFilter } from '../costApi';
import { valueColumnsOf } from './inventoryValueColumns';

const filter: ValueFilter = { byday: '', sku: '  SKU-1 ', warehouseid: '', groupid: ' 7 ', marketplaceid: '' };
const TODAY = '2026-03-10';

describe('the inventory value query', () => {
  it.each([
    { tab: 'self' as const, byday: '', body: { byday: TODAY, today: true, sku: 'SKU-1' } },
    { tab: 'self' as const, byday: '2026-03-09', body: { byday: '2026-03-09', today: false, sku: 'SKU-1' } },
    { tab: 'fba' as const, byday: TODAY, body: { byday: TODAY, today: true, sku: 'SKU-1', groupid: '7' } },
  ])('$tab on "$byday" sends $body', ({ tab, byday, body }) => {
    expect(valueBody(tab, { ...filter, byday }, TODAY)).toEqual(body);
  });

  it("drops the inbound, in-transit and payable columns of own warehouses on a past day, and only those", () => {
    const today = valueColumnsOf('self', true).map((c) => c.key);
    const past = valueColumnsOf('self', false).map((c) => c.key);
    expect(today.filter((k) => !past.includes(k))).toEqual(['inbound', 'inpasscost', 'inpasspay']);
    expect(valueColumnsOf('fba', false).map((c) => c.key)).toEqual(valueColumnsOf('fba', true).map((c) => c.key));
  });
});
