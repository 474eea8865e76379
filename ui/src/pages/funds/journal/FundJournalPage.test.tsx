import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { FundJournalPage } from './FundJournalPage';

const LIST = 'finance/erp/journal/list';
const DAY = 'finance/erp/journal/findDetailByCondition';
const SAVE = 'finance/erp/journal/save';
const CANCEL = 'finance/erp/journal/cancel';
const ACCOUNTS = 'finance/erp/account/getAccountAll';

const days = [
  { createtime: '2026-03-03', insum: '500.00', outsum: '30.00', balance: '1270.00' },
  { createtime: '2026-03-01', insum: 1000, outsum: 200, balance: 800 },
];
const postingsOf: Record<string, unknown[]> = {
  '2026-03-03': [
    { id: '11', createtime: '2026-03-03 10:00:00', name: '销售回款', number: 'SK2', sku: 'MUG', ftype: 'in', amount: '500.00', postdate: '2026-03-01' },
    { id: '12', createtime: '2026-03-03 11:00:00', name: '办公费用', number: '', ftype: 'out', amount: '30.00', postdate: '2026-03-02', remark: '墨盒', cancellable: true },
    // An opening balance has no document either, yet the service takes no reversal of it.
    { id: '14', createtime: '2026-03-03 00:00:00', name: '期初余额', number: '', ftype: 'in', amount: '800.00', cancellable: false },
  ],
  '2026-03-01': [{ id: '13', createtime: '2026-03-01 09:00:00', name: '房租水电', number: '', ftype: 'out', amount: '200.00' }],
};

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', 'finance/erp/account/getProject', json([{ id: '5', name: '办公费用' }, { id: '6', name: '房租水电' }]));
  service.on('POST', LIST, json({ records: days, total: 2 }));
  service.on('POST', DAY, (call) => json(postingsOf[(call.body as { createdate: string }).createdate] ?? []));
  service.on('GET', ACCOUNTS, json([{ id: '9', name: '招商银行基本户', balance: '1270.00' }]));
  vi.spyOn(window, 'confirm').mockReturnValue(true);
});
afterEach(() => clearTokens());

async function openPage() {
  const view = await renderPages([{ path: '/funds/journal', element: <FundJournalPage /> }], '/funds/journal');
  await waitFor(() => expect(screen.getAllByRole('button', { name: '展开明细' })).toHaveLength(2));
  return view;
}

const expandButtons = () => screen.getAllByRole('button', { name: '展开明细' });
const lastListBody = () => service.callsTo('POST', LIST).at(-1)?.body as Record<string, unknown>;

async function chooseAccount() {
  await userEvent.click(screen.getByRole('combobox', { name: '账户' }));
  await userEvent.click(await screen.findByRole('option', { name: /招商银行基本户/ }));
  await waitFor(() => expect(lastListBody()).toMatchObject({ acc: '9', page: 1 }));
}

describe('fund journal page', { timeout: 20_000 }, () => {
  it('opened from an entry\'s voucher, shows that entry\'s account at its day', async () => {
    const { router } = await renderPages([{ path: '/', element: <p>start</p> }, { path: '/funds/journal', element: <FundJournalPage /> }], '/');
    await router.navigate('/funds/journal', { state: { document: { kind: 'journal', ref: '12', accountId: '9', day: '2026-03-03' } } });
    await waitFor(() => expect(lastListBody()).toMatchObject({ acc: '9', fromDate: '2026-03-03', toDate: '2026-03-03' }));
  });

  it('lists every account at first, with the entry button off until an account is chosen', async () => {
    await openPage();
    expect(lastListBody()).toEqual({ page: 1, limit: 20 });
    expect(screen.getByRole('button', { name: '记账' })).toBeDisabled();
    const table = screen.getByRole('table', { name: '资金流水' });
    expect(within(table).getByText('1,270.00')).toBeInTheDocument();
    await chooseAccount();
    expect(screen.getByRole('button', { name: '记账' })).toBeEnabled();
  });

  it('shows one day at a time: B replaces A, "−" closes it, and a filter change collapses it', async () => {
    await openPage();
    await userEvent.click(expandButtons()[0]);
    expect(await screen.findByText('SK2')).toBeInTheDocument();
    await userEvent.click(expandButtons()[1]);
    expect(await screen.findByText('2026-03-01 明细')).toBeInTheDocument();
    expect(screen.queryByText('SK2')).toBeNull();
    expect(expandButtons()[1]).toHaveTextContent('\u2212');
    // The day opens under its own row, not below the whole table.
    const opened = screen.getByRole('region', { name: '2026-03-01 明细' }).closest('tr');
    expect(opened?.previousElementSibling).toContainElement(expandButtons()[1]);
    await userEvent.click(expandButtons()[1]);
    expect(screen.queryByText('2026-03-01 明细')).toBeNull();

    await userEvent.click(expandButtons()[0]);
    await screen.findByText('SK2');
    expect(service.callsTo('POST', DAY)[0]?.body).toEqual({ createdate: '2026-03-03', page: 1, limit: 200 }); // no dates, no empty filters
    fireEvent.change(screen.getByRole('textbox', { name: '搜索' }), { target: { value: 'M' } });
    await waitFor(() => expect(lastListBody()).toEqual({ search: 'M', page: 1, limit: 20 }));
    await waitFor(() => expect(screen.queryByText('2026-03-03 明细')).toBeNull());
  });

  it('offers reversal only where the service takes it, asks first, and reloads after it', async () => {
    await openPage();
    await userEvent.click(expandButtons()[0]);
    const panel = await screen.findByRole('region', { name: '2026-03-03 明细' });
    await within(panel).findByText('SK2');
    const undo = within(panel).getAllByRole('button', { name: '撤销' });
    expect(undo).toHaveLength(1);
    expect(within(panel).getByText('结算日:2026-03-02')).toBeInTheDocument();
    service.on('POST', CANCEL, new Response(null, { status: 204 }));
    const lists = service.callsTo('POST', LIST).length;
    await userEvent.click(undo[0]);
    await waitFor(() => expect(service.callsTo('POST', CANCEL)[0]?.body).toEqual({ id: '12' }));
    expect(await screen.findByText('删除成功')).toBeInTheDocument();
    await waitFor(() => expect(service.callsTo('POST', LIST).length).toBeGreaterThan(lists));
  });

  it('covers one currency at a time over all accounts, and says when the amounts are not yuan', async () => {
    service.on('POST', LIST, (call) => {
      const currency = (call.body as { currency?: string }).currency ?? 'CNY';
      return json({ records: days, total: 2, currency, currencies: ['CNY', 'USD'] });
    });
    await openPage();
    const currency = await screen.findByRole('combobox', { name: '币种' });
    expect(currency).toHaveValue('CNY');
    expect(screen.queryByText(/金额币种/)).toBeNull();
    await userEvent.selectOptions(currency, 'USD');
    await waitFor(() => expect(lastListBody()).toEqual({ currency: 'USD', page: 1, limit: 20 }));
    expect(await screen.findByText('金额币种：USD')).toBeInTheDocument();
    await chooseAccount();
    expect(lastListBody()).toEqual({ acc: '9', page: 1, limit: 20 });
    expect(screen.queryByRole('combobox', { name: '币种' })).toBeNull();
  });

  it('pages a busy day instead of cutting it', async () => {
    service.on('POST', DAY, (call) => {
      const page = (call.body as { page: number }).page;
      const posting = { id: `p${page}`, createtime: '2026-03-03 10:00:00', name: '销售回款', number: `SK-PAGE-${page}`, ftype: 'in', amount: '1.00' };
      return json({ records: [posting], total: 450 });
    });
    await openPage();
    await userEvent.click(expandButtons()[0]);
    const panel = await screen.findByRole('region', { name: '2026-03-03 明细' });
    await within(panel).findByText('SK-PAGE-1');
    await userEvent.click(within(panel).getByRole('button', { name: /3/ }));
    await within(panel).findByText('SK-PAGE-3');
    expect(service.callsTo('POST', DAY).at(-1)?.body).toMatchObject({ createdate: '2026-03-03', page: 3, limit: 200 });
  });

  it('checks an entry in order, sends zero as "0", and keeps the dialog open when the service refuses', async () => {
    await openPage();
    await chooseAccount();
    await userEvent.click(screen.getByRole('button', { name: '记账' }));
    const dialog = await screen.findByRole('dialog', { name: '记账' });
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    expect(await screen.findByText('请输入金额！')).toBeInTheDocument();
    fireEvent.change(within(dialog).getByLabelText('金额'), { target: { value: '-3' } });
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    expect(await screen.findByText('请输入金额必须为正数！')).toBeInTheDocument();
    expect(service.callsTo('POST', SAVE)).toHaveLength(0);

    service.on('POST', SAVE, json({ message: '金额最多两位小数：0' }, 400), json({ id: '99' }));
    fireEvent.change(within(dialog).getByLabelText('金额'), { target: { value: '0' } });
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    expect(await screen.findByText('金额最多两位小数：0')).toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: '记账' })).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: '记账' })).toBeNull());
    expect(service.callsTo('POST', SAVE).at(-1)?.body).toEqual({ ftype: 'in', projectid: '5', amount: '0', acct: '9', remark: '' });
  });
});
