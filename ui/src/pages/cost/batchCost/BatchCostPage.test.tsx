import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { BatchCostPage } from './BatchCostPage';

const BATCHES = 'finance/cost/batch-cost/list';
const batch = { batchNo: 'PB-1', skuCode: 'TH-LAMP-01', skuName: '台灯', quantity: 12, unitCost: '48.50', value: '582.00', inboundTime: '2026-03-01' };

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', BATCHES, json({ records: [batch], summary: { batches: 45, quantity: 900, value: '43650.00' } }));
});
afterEach(() => clearTokens());

const render = () => renderPages([{ path: '/cost/batch-cost', element: <BatchCostPage /> }], '/cost/batch-cost');
const bodies = () => service.callsTo('POST', BATCHES).map((c) => c.body);

describe('batch cost page', { timeout: 20_000 }, () => {
  it('pages by the summary count and goes back to page 1 on a search', async () => {
    const user = userEvent.setup();
    await render();
    await screen.findByText('PB-1');
    expect(screen.getByRole('group', { name: '批次总价值' })).toHaveTextContent('¥43,650.00');
    await user.click(screen.getByRole('button', { name: '第 3 页' }));
    await waitFor(() => expect(bodies().at(-1)).toEqual({ page: 3, limit: 20 }));
    expect(screen.queryByRole('button', { name: '第 4 页' })).toBeNull();
    await user.type(screen.getByRole('textbox', { name: '搜索批次号 / SKU' }), 'L');
    await waitFor(() => expect(bodies().at(-1)).toEqual({ page: 1, limit: 20, search: 'L' }));
  });

  it('keeps the cards and empties the rows when a load fails', async () => {
    const user = userEvent.setup();
    await render();
    await screen.findByText('PB-1');
    service.on('POST', BATCHES, json({ message: '查询失败' }, 500));
    await user.click(screen.getByRole('button', { name: '查询' }));
    expect(await screen.findByText('查询失败')).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByText('PB-1')).toBeNull());
    expect(screen.getByRole('group', { name: '批次总数' })).toHaveTextContent('45');
  });
});
