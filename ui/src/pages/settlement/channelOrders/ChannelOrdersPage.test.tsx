import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import type { ChannelOrder } from '../ledgerApi';
import { ChannelOrdersPage } from './ChannelOrdersPage';

const BASE = 'finance/erp/channel-orders';
const rows: ChannelOrder[] = [
  { id: '1', channel: 'shopify', orderNo: 'SH-1', marketplaceName: 'tovrelhome.com', orderDate: '2026-12-01', amount: '129.99', currency: 'USD', feeAmount: '4.17', netAmount: '125.82', status: 'pending', settleStatus: 'unsettled' },
  { id: '2', channel: 'ebay', orderNo: 'EB-2', orderDate: '2026-11-20', amount: '45.99', currency: 'EUR', feeAmount: '5.98', netAmount: '40.01', status: 'shipped', settleStatus: 'settled' },
];
const summary = { orderCount: 2, totalAmount: '179.73', totalFee: '10.67', totalNet: '169.06', currency: 'USD', byChannel: [] };

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', `${BASE}/list`, json({ records: rows, total: 2 }));
  service.on('POST', `${BASE}/summary`, json(summary));
  service.on('POST', `${BASE}/save`, json({ id: '9' }));
  service.on('POST', `${BASE}/delete`, new Response(null, { status: 204 }));
});
afterEach(() => {
  clearTokens();
  toast.dismiss();
  vi.restoreAllMocks();
});

const render = async () => {
  await renderPages([{ path: '/settlement/channel-orders', element: <ChannelOrdersPage /> }], '/settlement/channel-orders');
  await screen.findByText('EB-2');
};
const card = (name: string) => screen.getByRole('group', { name });
const rowOf = (number: string) => screen.getByText(number).closest('tr')!;
const calls = (what: string) => service.callsTo('POST', `${BASE}/${what}`);

describe('channel orders page', { timeout: 20_000 }, () => {
  it('shows the cards in dollars and each order in its own currency with its stored channel', async () => {
    await render();
    expect(card('订单数')).toHaveTextContent('2');
    expect(card('订单金额')).toHaveTextContent('$179.73');
    expect(card('费用合计')).toHaveTextContent('$10.67');
    expect(card('净额合计')).toHaveTextContent('$169.06');
    const eb = rowOf('EB-2');
    expect(eb).toHaveTextContent('ebay');
    expect(eb).toHaveTextContent('€45.99');
    expect(eb).toHaveTextContent('€40.01');
    expect(within(eb).getByText('已结算')).toBeInTheDocument();
    expect(within(eb).getByText('—')).toBeInTheDocument(); // no marketplace
    expect(within(rowOf('SH-1')).getByText('未结算')).toBeInTheDocument();
    // The channel as stored; "Shopify" would only repeat the code, so nothing stands beside it.
    expect(within(rowOf('SH-1')).getByText('shopify')).toHaveTextContent(/^shopify$/);
    expect(calls('list')[0].body).toEqual({ page: 1, limit: 20 });
    expect(calls('summary')[0].body).toEqual({});
  });

  it('waits for both the list and the summary before showing either', async () => {
    const held = deferred<Response>();
    service.on('POST', `${BASE}/summary`, () => held.promise);
    await renderPages([{ path: '/settlement/channel-orders', element: <ChannelOrdersPage /> }], '/settlement/channel-orders');
    await waitFor(() => expect(calls('list')).toHaveLength(1));
    expect(screen.getByRole('status')).toBeInTheDocument();
    expect(screen.queryByText('EB-2')).toBeNull();
    held.resolve(json(summary));
    expect(await screen.findByText('EB-2')).toBeInTheDocument();
  });

  it('a null summary shows the defaults', async () => {
    service.on('POST', `${BASE}/summary`, json(null));
    await render();
    expect(card('订单数')).toHaveTextContent('0');
    expect(card('净额合计')).toHaveTextContent('$0.00');
  });

  it('a refused summary is shown but the orders still are, and the cards keep their last figures', async () => {
    await render();
    service.on('POST', `${BASE}/summary`, json({ message: '没有 EUR 在 2026-11-20 或之前 10 天内的汇率，无法换算' }, 409));
    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    expect(await screen.findByText('没有 EUR 在 2026-11-20 或之前 10 天内的汇率，无法换算')).toBeInTheDocument();
    expect(screen.getByText('EB-2')).toBeInTheDocument();
    expect(card('订单金额')).toHaveTextContent('$179.73');
  });

  it('editing an order in euros saves it in euros with its status, and an empty fee as 0', async () => {
    await render();
    await userEvent.click(within(rowOf('EB-2')).getByRole('button', { name: '编辑' }));
    const dialog = await screen.findByRole('dialog', { name: '编辑渠道订单' });
    expect(within(dialog).getByLabelText('渠道')).toHaveValue('ebay');
    expect(within(dialog).getByLabelText('下单日期')).toHaveValue('2026-11-20');
    await userEvent.clear(within(dialog).getByLabelText('费用'));
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    await waitFor(() =>
      expect(calls('save')[0]?.body).toEqual({
        id: '2',
        channel: 'ebay',
        orderNo: 'EB-2',
        orderDate: '2026-11-20',
        amount: 45.99,
        currency: 'EUR',
        feeAmount: 0,
        netAmount: 40.01,
        status: 'shipped',
        settleStatus: 'settled',
      }),
    );
    expect(await screen.findByText('保存成功')).toBeInTheDocument();
    await waitFor(() => expect(calls('summary')).toHaveLength(2));
  });

  it('keeps a row’s buttons while the page draws again, so a click on its way still opens the dialog', async () => {
    await render();
    const edit = within(rowOf('EB-2')).getByRole('button', { name: '编辑' });
    // Typing in the search draws the page again between finding the button and clicking it.
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'EB' } });
    await userEvent.click(edit);
    expect(await screen.findByRole('dialog', { name: '编辑渠道订单' })).toBeInTheDocument();
  });

  it('refuses a blank order number or a negative amount with the field label', async () => {
    await render();
    await userEvent.click(screen.getByRole('button', { name: '新增渠道订单' }));
    const dialog = await screen.findByRole('dialog', { name: '新增渠道订单' });
    expect(within(dialog).getAllByRole('option').map((o) => o.textContent)).toEqual(['Shopify', 'eBay', '自营站', '线下', '其他', '未结算', '已结算', '部分结算']);
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('订单号', { selector: '[data-title]' })).toBeInTheDocument();
    await userEvent.type(within(dialog).getByLabelText(/订单号/), 'SH-9');
    await userEvent.type(within(dialog).getByLabelText('订单金额'), '-5');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('订单金额', { selector: '[data-title]' })).toBeInTheDocument();
    expect(calls('save')).toHaveLength(0);
  });

  it('deletes after confirmation only; a failed load then empties the rows but keeps the total and the cards', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    await render();
    await userEvent.click(within(rowOf('SH-1')).getByRole('button', { name: '删除' }));
    expect(confirm).toHaveBeenCalledWith(expect.stringContaining('SH-1'));
    expect(calls('delete')).toHaveLength(0);

    service.on('POST', `${BASE}/list`, json({ message: '服务暂不可用' }, 503));
    await userEvent.click(within(rowOf('SH-1')).getByRole('button', { name: '删除' }));
    await waitFor(() => expect(calls('delete').map((c) => c.body)).toEqual([{ id: '1' }]));
    expect(await screen.findByText('删除成功')).toBeInTheDocument();
    expect(await screen.findByText('服务暂不可用')).toBeInTheDocument();
    expect(await screen.findByText('暂无渠道订单')).toBeInTheDocument();
    expect(card('订单金额')).toHaveTextContent('$179.73');
    expect(screen.getByText(/共 2 条/)).toBeInTheDocument();
  });
});
