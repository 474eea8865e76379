import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { PaymentPlatformPage } from './PaymentPlatformPage';
import { todayIso } from '@/components/dateField/dateText';

const BASE = 'finance/erp/payment-platform';
const accounts = [
  { id: '1', platform: 'worldfirst', accountName: 'WorldFirst 美元账户', accountNo: 'WF-1', currency: 'USD', balance: '86420.35', status: 'active', remark: '' },
  { id: '2', platform: 'pingpong', accountName: '停用的 PingPong', accountNo: '', currency: 'EUR', balance: '-12.5', status: 'inactive', remark: '旧账号' },
];
const summary = {
  accounts: accounts.map(({ id, platform, accountName, currency }) => ({ id, platform, accountName, currency })),
  totalBalance: '86420.35',
  recordTotal: '1500',
  matchedCount: 3,
  unmatchedCount: 2,
  unconvertedCurrencies: ['EUR'],
};

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', `${BASE}/accounts/list`, json({ records: accounts, total: 2 }));
  service.on('POST', `${BASE}/records/list`, json({ records: [{ id: '5', recordNo: '', amount: '1500', currency: 'USD', postedAt: '2026-12-01 10:15:00', settlementId: null, reconcileStatus: 'unmatched' }], total: 1 }));
  service.on('POST', `${BASE}/summary`, json(summary));
});
afterEach(() => clearTokens());

const render = async () => {
  await renderPages([{ path: '/funds/payment-platform', element: <PaymentPlatformPage /> }], '/funds/payment-platform');
  await screen.findByText('WorldFirst 美元账户');
};
const loads = () => service.callsTo('POST', `${BASE}/summary`).length;

describe('payment platform page', { timeout: 20_000 }, () => {
  it('shows the USD figures, names the currencies left out of them, and draws each account in its currency', async () => {
    await render();
    expect(screen.getByRole('group', { name: '账户总余额' })).toHaveTextContent('$86,420.35');
    expect(screen.getByRole('group', { name: '流水总额' })).toHaveTextContent('$1,500.00');
    expect(screen.getByRole('group', { name: '已对账' })).toHaveTextContent('3');
    expect(screen.getByRole('note')).toHaveTextContent('EUR');
    // The platform as stored, its name beside where the name says more than the code.
    const first = screen.getByText('WorldFirst 美元账户').closest('tr')!;
    expect(within(first).getByText('worldfirst')).toHaveTextContent('worldfirst万里汇');
    expect(within(screen.getByText('停用的 PingPong').closest('tr')!).getByText('pingpong')).toHaveTextContent(/^pingpong$/);
    const row = screen.getByText('停用的 PingPong').closest('tr')!;
    expect(row).toHaveTextContent('(€12.50)');
    expect(within(row).getByText('停用')).toBeInTheDocument();
    expect(row).toHaveTextContent('—');
    // Only the first 100 of each list are asked for; there is no pager.
    expect(service.callsTo('POST', `${BASE}/accounts/list`)[0].body).toEqual({ page: 1, limit: 100 });
    expect(service.callsTo('POST', `${BASE}/records/list`)[0].body).toEqual({ page: 1, limit: 100 });

    await userEvent.click(screen.getByRole('tab', { name: '资金流水' }));
    const record = screen.getByText('2026-12-01 10:15:00').closest('tr')!;
    expect(record).toHaveTextContent('$1,500.00');
    expect(within(record).getByText('未对账')).toBeInTheDocument();
  });

  it('editing an inactive account sends it whole with its id and keeps it inactive, then reloads everything', async () => {
    service.on('POST', `${BASE}/accounts/save`, json({ id: '2' }));
    await render();
    const row = screen.getByText('停用的 PingPong').closest('tr')!;
    await userEvent.click(within(row).getByRole('button', { name: '编辑' }));
    const dialog = await screen.findByRole('dialog', { name: '编辑收款账号' });
    const balance = within(dialog).getByLabelText('余额');
    await userEvent.clear(balance);
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    await waitFor(() =>
      expect(service.callsTo('POST', `${BASE}/accounts/save`)[0]?.body).toEqual({
        id: '2',
        platform: 'pingpong',
        accountName: '停用的 PingPong',
        currency: 'EUR',
        balance: 0,
        status: 'inactive',
        remark: '旧账号',
      }),
    );
    expect(await screen.findByText('保存成功')).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(loads()).toBe(2));
  });

  it('a blank account name is refused with the field label and nothing is sent', async () => {
    await render();
    await userEvent.click(screen.getByRole('button', { name: '新增收款账号' }));
    const dialog = await screen.findByRole('dialog', { name: '新增收款账号' });
    await userEvent.type(within(dialog).getByLabelText(/账户名称/), '   ');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('账户名称', { selector: '[data-title]' })).toBeInTheDocument();
    expect(service.callsTo('POST', `${BASE}/accounts/save`)).toHaveLength(0);
  });

  it('a refused delete shows the service message and leaves the account on screen', async () => {
    service.on('POST', `${BASE}/accounts/delete`, json({ message: '该收款账号下有 4 条资金流水，不能删除' }, 409));
    await render();
    const row = screen.getByText('WorldFirst 美元账户').closest('tr')!;
    await userEvent.click(within(row).getByRole('button', { name: '删除' }));
    expect(await screen.findByText('该收款账号下有 4 条资金流水，不能删除')).toBeInTheDocument();
    expect(service.callsTo('POST', `${BASE}/accounts/delete`)[0].body).toEqual({ id: '1' });
    expect(screen.getByText('WorldFirst 美元账户')).toBeInTheDocument();
    expect(loads()).toBe(1);
  });

  it('with no accounts the record dialog offers none and refuses to save', async () => {
    service.on('POST', `${BASE}/summary`, json(null));
    service.on('POST', `${BASE}/accounts/list`, json({ records: 'not a list' }));
    await renderPages([{ path: '/funds/payment-platform', element: <PaymentPlatformPage /> }], '/funds/payment-platform');
    await screen.findByText('暂无收款账号');
    expect(screen.getByRole('group', { name: '账户总余额' })).toHaveTextContent('$0.00');
    await userEvent.click(screen.getByRole('tab', { name: '资金流水' }));
    await userEvent.click(screen.getByRole('button', { name: '新增资金流水' }));
    const dialog = await screen.findByRole('dialog', { name: '新增资金流水' });
    expect(within(within(dialog).getByLabelText('收款账号')).queryAllByRole('option')).toHaveLength(0);
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('收款账号', { selector: '[data-title]' })).toBeInTheDocument();
    expect(service.callsTo('POST', `${BASE}/records/save`)).toHaveLength(0);
  });

  it('a record with an empty amount is sent as 0, in its account currency, posted on the local today', async () => {
    service.on('POST', `${BASE}/records/save`, json({ id: '9', reconcileStatus: 'unmatched' }));
    await render();
    await userEvent.click(screen.getByRole('tab', { name: '资金流水' }));
    await userEvent.click(screen.getByRole('button', { name: '新增资金流水' }));
    const dialog = await screen.findByRole('dialog', { name: '新增资金流水' });
    const select = within(dialog).getByLabelText('收款账号');
    expect(within(select).getAllByRole('option').map((o) => o.textContent)).toEqual(['worldfirst - WorldFirst 美元账户', 'pingpong - 停用的 PingPong']);
    await userEvent.selectOptions(select, '2');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    await waitFor(() =>
      expect(service.callsTo('POST', `${BASE}/records/save`)[0]?.body).toEqual({
        accountId: '2',
        amount: 0,
        currency: 'EUR',
        postedAt: todayIso(),
        reconcileStatus: 'unmatched',
      }),
    );
    await waitFor(() => expect(loads()).toBe(2));
  });
});
