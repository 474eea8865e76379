import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import type { ReceivableRow } from './receivableApi';
import { ReceivablePage } from './ReceivablePage';

const BASE = 'finance/erp/receivable-report';
const usRow: ReceivableRow = {
  id: '1',
  amazonSettlementId: 'S-US-1',
  marketplaceName: 'Amazon.com',
  periodEnd: '2023-03-15',
  totalAmount: '100.00',
  payoutAmount: '40.00',
  outstanding: '60.00',
  currency: 'USD',
  depositDate: '2023-03-17',
  status: '部分回款',
};
const ukRow: ReceivableRow = { id: '2', settlementId: 'S-UK-1', periodEnd: '2023-03-15', totalAmount: '1200.50', payoutAmount: '0', outstanding: '1200.50', currencyCode: 'GBP', status: null };
const summary = { totalAmount: '1624.63', payoutAmount: '40.00', outstanding: '1584.63', count: 2, unpaidCount: 1, aging: { '0-30': '60.00', '90+': '1524.63' } };

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', `${BASE}/list`, (call) => {
    const search = (call.body as { search?: string }).search;
    const records = search ? [usRow, ukRow].filter((r) => (r.amazonSettlementId ?? r.settlementId ?? '').includes(search)) : [usRow, ukRow];
    return json({ records, total: search ? records.length : 45 });
  });
  service.on('POST', `${BASE}/summary`, json(summary));
});
afterEach(() => {
  clearTokens();
  toast.dismiss();
});

const render = async () => {
  const view = await renderPages([{ path: '/funds/receivable-report', element: <ReceivablePage /> }], '/funds/receivable-report');
  await screen.findByText('S-UK-1');
  return view;
};
const card = (name: string) => screen.getByRole('group', { name });
const listBodies = () => service.callsTo('POST', `${BASE}/list`).map((c) => c.body);

describe('receivable report page', { timeout: 20_000 }, () => {
  it('shows the cards and aging in dollars and each row in its own currency', async () => {
    await render();
    expect(card('应收总额')).toHaveTextContent('$1,624.63');
    expect(card('待回款')).toHaveTextContent('$1,584.63');
    expect(card('未回款笔数')).toHaveTextContent('1');
    expect(card('0-30 天')).toHaveTextContent('$60.00');
    expect(card('31-60 天')).toHaveTextContent('—');
    expect(card('90 天以上')).toHaveTextContent('$1,524.63');
    const uk = screen.getByText('S-UK-1').closest('tr')!;
    expect(within(uk).getAllByText(/£/)).toHaveLength(3);
    expect(uk).toHaveTextContent('£1,200.50');
    // No marketplace, deposit day or status: a dash each.
    expect(within(uk).getAllByText('—')).toHaveLength(3);
    const us = screen.getByText('S-US-1').closest('tr')!;
    expect(us).toHaveTextContent('2023-03-15');
    expect(us).toHaveTextContent('部分回款');
    expect(listBodies()[0]).toEqual({ page: 1, limit: 20 });
    expect(service.callsTo('POST', `${BASE}/summary`)[0].body).toEqual({});
  });

  it('names the currencies whose money the dollar figures leave out, and says nothing when none', async () => {
    const view = await render();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    view.unmount();
    service.on('POST', `${BASE}/summary`, json({ ...summary, unconverted: [{ currency: 'CAD', firstDay: '2023-03-14', lastDay: '2023-04-14', days: 2 }] }));
    await render();
    expect(await screen.findByRole('alert')).toHaveTextContent('CAD：2023-03-14 至 2023-04-14 之间有 2 天没有汇率');
  });

  it('shows a dash in every aging tile when the summary has no aging', async () => {
    service.on('POST', `${BASE}/summary`, json({ ...summary, aging: undefined }));
    await render();
    for (const bucket of ['0-30 天', '31-60 天', '61-90 天', '90 天以上']) expect(card(bucket)).toHaveTextContent('—');
  });

  it('narrows only the list by the search, and the query button goes back to page 1', async () => {
    await render();
    await userEvent.click(screen.getByRole('button', { name: '第 2 页' }));
    await waitFor(() => expect(listBodies().at(-1)).toEqual({ page: 2, limit: 20 }));
    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(listBodies().at(-1)).toEqual({ page: 1, limit: 20 }));

    await userEvent.type(screen.getByRole('textbox', { name: '结算号 / 站点' }), 'UK');
    await waitFor(() => expect(screen.queryByText('S-US-1')).not.toBeInTheDocument());
    expect(listBodies().at(-1)).toEqual({ search: 'UK', page: 1, limit: 20 });
    expect(screen.getByText('S-UK-1')).toBeInTheDocument();
    expect(service.callsTo('POST', `${BASE}/summary`).every((c) => JSON.stringify(c.body) === '{}')).toBe(true);
    expect(card('应收总额')).toHaveTextContent('$1,624.63');
  });

  it('on a failed load shows the reason, empties the list and keeps the cards', async () => {
    await render();
    service.on('POST', `${BASE}/summary`, json({ message: '没有 EUR 在 2023-03-15 或之前 7 天内的汇率，无法换算' }, 409));
    await userEvent.type(screen.getByRole('textbox', { name: '结算号 / 站点' }), 'S');
    expect(await screen.findByText(/没有 EUR 在 2023-03-15/)).toBeInTheDocument();
    await waitFor(() => expect(screen.getByText('暂无应收数据')).toBeInTheDocument());
    expect(screen.queryByText('S-UK-1')).not.toBeInTheDocument();
    expect(card('应收总额')).toHaveTextContent('$1,624.63');
    expect(card('0-30 天')).toHaveTextContent('$60.00');
  });
});
