import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { todayIso } from '@/components/dateField/dateText';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { InventoryValuePage } from './InventoryValuePage';

const SELF = 'finance/erp/inventory/report/inventoryCost';
const FBA = 'finance/erp/inventory/report/inventoryCostFBA';
const row = { name: '台灯', sku: 'TH-LAMP-01', quantity: 55, inbound: 0, price: '58.08', totalprice: '3194.40', inpasscost: '0.00', inpasspay: '0.00', otherFeer: '6.60' };

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', SELF, json({ records: [{ ...row, summary: { quantity: 900, totalprice: '88000.00' } }], total: 45 }));
  service.on('POST', FBA, json({ records: [], total: 0 }));
});
afterEach(() => clearTokens());

const render = () => renderPages([{ path: '/profit/inventory-value', element: <InventoryValuePage /> }], '/profit/inventory-value');
const bodies = (path: string) => service.callsTo('POST', path).map((c) => c.body);

describe('inventory value page', { timeout: 20_000 }, () => {
  it("loads today's own stock, keeps the page-1 totals while paging, and gives the FBA tab its own filters", async () => {
    const user = userEvent.setup();
    await render();
    await screen.findByText('TH-LAMP-01');
    expect(bodies(SELF)[0]).toEqual({ byday: todayIso(), today: true, currentpage: 1, pagesize: 20 });
    expect(screen.getByRole('row', { name: '合计' })).toHaveTextContent('88,000.00');
    service.on('POST', SELF, json({ records: [row], total: 45 }));
    await user.click(screen.getByRole('button', { name: '第 2 页' }));
    await waitFor(() => expect(bodies(SELF).at(-1)).toMatchObject({ currentpage: 2 }));
    expect(screen.getByRole('row', { name: '合计' })).toHaveTextContent('88,000.00');

    await user.click(screen.getByRole('tab', { name: 'FBA仓' }));
    await user.type(screen.getByRole('textbox', { name: '店铺组(groupid)' }), ' 7 {Enter}');
    await waitFor(() => expect(bodies(FBA).at(-1)).toEqual({ byday: todayIso(), today: true, groupid: '7', currentpage: 1, pagesize: 20 }));
    expect(screen.queryByRole('row', { name: '合计' })).toBeNull();
  });

  it('shows the banner and no totals when a load fails', async () => {
    const user = userEvent.setup();
    await render();
    await screen.findByText('TH-LAMP-01');
    service.on('POST', SELF, () => Promise.reject(new TypeError('Failed to fetch')));
    await user.click(screen.getByRole('button', { name: '查询' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(/Failed to fetch|货值数据加载失败/);
    expect(screen.queryByText('TH-LAMP-01')).toBeNull();
    expect(screen.queryByRole('row', { name: '合计' })).toBeNull();
  });
});
