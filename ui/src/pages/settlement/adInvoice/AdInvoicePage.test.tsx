import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import type { AdInvoice } from '../ledgerApi';
import { todayIso } from '@/components/dateField/dateText';
import { AdInvoicePage } from './AdInvoicePage';

const BASE = 'finance/erp/ad-invoice';
const rows: AdInvoice[] = [
  { id: '1', invoiceNumber: 'INV-001', marketplaceName: 'Amazon.de', billingPeriodStart: '2026-02-01', billingPeriodEnd: '2026-02-28', issueDate: '2026-03-01', dueDate: '2026-03-31', amount: '1234.5', currency: 'EUR', status: 'pending' },
  { id: '2', invoiceNumber: 'INV-002', amount: '20.00', status: 'paid' },
  { id: '3', invoiceNumber: 'INV-003', amount: '5.00', currency: 'USD', status: 'overdue' },
  { id: '4', invoiceNumber: 'INV-004', amount: '7.00', currency: 'USD', status: 'disputed' },
];

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', `${BASE}/list`, json({ records: rows, total: 45 }));
  service.on('POST', `${BASE}/save`, json({ id: '9' }));
  service.on('POST', `${BASE}/delete`, new Response(null, { status: 204 }));
});
afterEach(() => {
  clearTokens();
  toast.dismiss();
  vi.restoreAllMocks();
});

const render = async () => {
  await renderPages([{ path: '/settlement/ad-invoice', element: <AdInvoicePage /> }], '/settlement/ad-invoice');
  await screen.findByText('INV-004');
};
const listBodies = () => service.callsTo('POST', `${BASE}/list`).map((c) => c.body);
const rowOf = (number: string) => screen.getByText(number).closest('tr')!;
const openCreate = async () => {
  await userEvent.click(screen.getByRole('button', { name: '新增广告发票' }));
  return screen.findByRole('dialog', { name: '新增广告发票' });
};

describe('ad invoice page', { timeout: 20_000 }, () => {
  it('shows each invoice in its own currency, its period with dashes when missing, and a chip per status', async () => {
    await render();
    expect(listBodies()[0]).toEqual({ page: 1, limit: 20 });
    const first = rowOf('INV-001');
    expect(first).toHaveTextContent('2026-02-01 ~ 2026-02-28');
    expect(first).toHaveTextContent('€1,234.50');
    expect(within(first).getByText('待处理')).toBeInTheDocument();
    const second = rowOf('INV-002');
    expect(second).toHaveTextContent('— ~ —');
    expect(second).toHaveTextContent('$20.00'); // no currency: USD
    expect(within(second).getByText('已付款')).toBeInTheDocument();
    expect(within(rowOf('INV-003')).getByText('已逾期')).toBeInTheDocument();
    // A status outside the three is shown as stored, in a neutral chip.
    expect(within(rowOf('INV-004')).getByText('disputed').className).toContain('bg-default-100');
  });

  it('every filter change and the query button load page 1; a page choice loads that page', async () => {
    await render();
    await userEvent.click(screen.getByRole('button', { name: '第 3 页' }));
    await waitFor(() => expect(listBodies().at(-1)).toEqual({ page: 3, limit: 20 }));
    await userEvent.selectOptions(screen.getByLabelText('发票状态'), 'paid');
    await waitFor(() => expect(listBodies().at(-1)).toEqual({ status: 'paid', page: 1, limit: 20 }));
    await userEvent.type(screen.getByLabelText('搜索发票号 / 站点'), 'de');
    await waitFor(() => expect(listBodies().at(-1)).toEqual({ search: 'de', status: 'paid', page: 1, limit: 20 }));
    const before = listBodies().length;
    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(listBodies().length).toBe(before + 1));
    expect(listBodies().at(-1)).toEqual({ search: 'de', status: 'paid', page: 1, limit: 20 });
  });

  it('leaves on screen the answer of the latest search, whatever the order the answers arrive in', async () => {
    await render();
    const late = deferred<Response>();
    service.on('POST', `${BASE}/list`, () => late.promise, json({ records: [{ ...rows[2], invoiceNumber: 'INV-XY' }], total: 1 }));
    await userEvent.type(screen.getByLabelText('搜索发票号 / 站点'), 'X');
    await userEvent.type(screen.getByLabelText('搜索发票号 / 站点'), 'Y');
    expect(await screen.findByText('INV-XY')).toBeInTheDocument();
    late.resolve(json({ records: [{ ...rows[0], invoiceNumber: 'INV-X-ONLY' }], total: 1 }));
    await new Promise((r) => setTimeout(r, 50));
    expect(screen.queryByText('INV-X-ONLY')).toBeNull();
    expect(screen.getByText('INV-XY')).toBeInTheDocument();
  });

  it('refuses a blank number or a negative amount with the field label, and saves an empty amount as 0 on the local today', async () => {
    await render();
    let dialog = await openCreate();
    await userEvent.type(within(dialog).getByLabelText(/发票号/), '   ');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('发票号', { selector: '[data-title]' })).toBeInTheDocument();
    await userEvent.type(within(dialog).getByLabelText(/发票号/), 'INV-9');
    await userEvent.type(within(dialog).getByLabelText('金额'), '-1');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('金额', { selector: '[data-title]' })).toBeInTheDocument();
    expect(service.callsTo('POST', `${BASE}/save`)).toHaveLength(0);

    await userEvent.clear(within(dialog).getByLabelText('金额'));
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    await waitFor(() =>
      expect(service.callsTo('POST', `${BASE}/save`)[0]?.body).toEqual({ invoiceNumber: 'INV-9', issueDate: todayIso(), amount: 0, currency: 'USD', status: 'pending' }),
    );
    expect(await screen.findByText('保存成功')).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(listBodies()).toHaveLength(2));

    // A refused save shows the service's reason and keeps the dialog open.
    service.on('POST', `${BASE}/save`, json({ message: '发票号已存在：INV-001' }, 409));
    await userEvent.click(within(rowOf('INV-001')).getByRole('button', { name: '编辑' }));
    dialog = await screen.findByRole('dialog', { name: '编辑广告发票' });
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('发票号已存在：INV-001')).toBeInTheDocument();
    expect(service.callsTo('POST', `${BASE}/save`)[1].body).toMatchObject({ id: '1', invoiceNumber: 'INV-001', amount: 1234.5, currency: 'EUR' });
    expect(screen.getByRole('dialog', { name: '编辑广告发票' })).toBeInTheDocument();
  });

  it('deletes only after the user confirms, then reloads the page it is on', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    await render();
    await userEvent.click(screen.getByRole('button', { name: '第 3 页' }));
    await waitFor(() => expect(listBodies().at(-1)).toEqual({ page: 3, limit: 20 }));
    await userEvent.click(within(rowOf('INV-002')).getByRole('button', { name: '删除' }));
    expect(confirm).toHaveBeenCalledWith(expect.stringContaining('INV-002'));
    expect(service.callsTo('POST', `${BASE}/delete`)).toHaveLength(0);

    const loads = listBodies().length;
    service.on('POST', `${BASE}/list`, json({ records: [], total: 40 }));
    await userEvent.click(within(rowOf('INV-002')).getByRole('button', { name: '删除' }));
    await waitFor(() => expect(service.callsTo('POST', `${BASE}/delete`).map((c) => c.body)).toEqual([{ id: '2' }]));
    expect(await screen.findByText('删除成功')).toBeInTheDocument();
    await waitFor(() => expect(listBodies().length).toBe(loads + 1));
    expect(listBodies().at(-1)).toEqual({ page: 3, limit: 20 });
    expect(await screen.findByText('暂无广告发票')).toBeInTheDocument();
  });

  it('a failed load shows the reason and empties the rows and the total', async () => {
    await render();
    service.on('POST', `${BASE}/list`, json({ message: '服务暂不可用' }, 503));
    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    expect(await screen.findByText('服务暂不可用')).toBeInTheDocument();
    expect(await screen.findByText('暂无广告发票')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: '第 3 页' })).toBeNull();
  });
});
