import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { FundAccountPage } from './FundAccountPage';

const LIST = 'finance/erp/journal/list';
const accounts = [
  { id: '1', name: '招商银行基本户', paymeth: '10', paymethName: '银行卡', isdefault: true, balance: '1,000.50' },
  { id: '2', name: '微信商户号', paymeth: '12', paymethName: '微信', isdefault: false, balance: 'n/a' },
  { id: '3', name: '备用金', paymeth: '13', paymethName: '现金', isdefault: false, balance: 20 },
];

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', 'finance/erp/account/getAccountAll', json(accounts));
  service.on('GET', 'finance/erp/account/getPaymentMethod', json([{ id: '10', name: '银行卡' }, { id: '12', name: '微信' }]));
  service.on('GET', 'finance/erp/account/getProject', json([{ id: '5', name: '办公费用' }]));
  service.on('POST', LIST, json({ records: [], total: 0 }));
  service.on('POST', 'finance/erp/journal/outinsum', json({ insum: '0', outsum: '0' }));
  service.on('GET', 'finance/erp/journal/getLineData', json({}));
  service.on('GET', 'finance/erp/journal/getPieData', json([]));
});
afterEach(() => clearTokens());

const card = (name: string) => screen.getAllByRole('button', { pressed: true }).concat(screen.getAllByRole('button', { pressed: false })).find((b) => b.textContent?.includes(name))!;
const lastListBody = () => service.callsTo('POST', LIST).at(-1)?.body as Record<string, unknown>;

describe('fund account page', { timeout: 20_000 }, () => {
  it('adds the card balances into the total card, counting an unreadable one as 0, and chooses it first', async () => {
    await renderPages([{ path: '/funds/account', element: <FundAccountPage /> }], '/funds/account');
    await screen.findByText('招商银行基本户');
    const total = card('总账户');
    expect(total).toHaveAttribute('aria-pressed', 'true');
    expect(total).toHaveTextContent('￥1,020.50');
    expect(screen.getAllByRole('button', { name: '账户操作' })).toHaveLength(3);
    expect(screen.getByRole('button', { name: '记账（需选择具体账户）' })).toBeDisabled();
  });

  it('deleting the chosen account sends only its id and returns the journal to all accounts', async () => {
    service.on('POST', 'finance/erp/account/updateAccountDelete', new Response(null, { status: 204 }));
    await renderPages([{ path: '/funds/account', element: <FundAccountPage /> }], '/funds/account');
    await screen.findByText('微信商户号');
    await userEvent.click(card('微信商户号'));
    await waitFor(() => expect(lastListBody()).toMatchObject({ acc: '2', page: 1 }));
    expect(screen.getByRole('button', { name: '记账' })).toBeEnabled();

    const menus = screen.getAllByRole('button', { name: '账户操作' });
    await userEvent.click(menus[1]);
    await userEvent.click(await screen.findByRole('menuitem', { name: '删除' }));
    await waitFor(() => expect(service.callsTo('POST', 'finance/erp/account/updateAccountDelete')[0]?.body).toEqual({ id: '2' }));
    await waitFor(() => expect(card('总账户')).toHaveAttribute('aria-pressed', 'true'));
    await waitFor(() => expect(lastListBody()).toEqual({ page: 1, limit: 20 }));
    expect(within(screen.getByRole('region', { name: '收支统计' })).getByText('暂无数据')).toBeInTheDocument();
  });
});
