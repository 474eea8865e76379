import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { PeriodsPage } from '@/pages/accounting/periods/PeriodsPage';
import { HomeOverviewPage } from './HomeOverviewPage';

const ACCOUNTS = 'finance/erp/account/getAccountAll';
const MONTH = 'finance/erp/journal/outinsum';
const VOUCHERS = 'finance/accounting/vouchers/list';
const PERIODS = 'finance/accounting/periods/list';
const JOURNAL = 'finance/erp/journal/list';

const accounts = [
  { id: '1', name: '招商银行基本户', balance: '12,000.00' },
  { id: '2', name: '微信商户号', balance: 300 },
  { id: '3', name: '备用金', balance: 'n/a' },
];
const periods = {
  rows: [
    { periodName: '2024年1月', periodStatus: 3, isCurrent: 0 },
    { periodName: '2024年2月', periodStatus: 2, isCurrent: 1 },
    { periodName: '2024年3月', periodStatus: 1, isCurrent: 1 },
  ],
};
const days = [
  { createtime: '2024-02-20', insum: '1,500.00', outsum: '20.5', balance: '12300' },
  { createtime: '2024-02-19', insum: 0, outsum: '(3.00)', balance: '10820.50' },
];

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', ACCOUNTS, json(accounts));
  service.on('POST', MONTH, json({ insum: '5,000.00', outsum: '1200.25' }));
  service.on('GET', VOUCHERS, json({ rows: [{ voucherId: '9' }], total: 7 }));
  service.on('GET', PERIODS, json(periods));
  service.on('POST', JOURNAL, json({ records: days, total: 40 }));
});
afterEach(() => {
  clearTokens();
  toast.dismiss();
  vi.restoreAllMocks();
});

const render = async (language?: string) => {
  await renderPages([{ path: '/', element: <HomeOverviewPage /> }], '/', { language });
  await waitFor(() => expect(screen.queryAllByRole('status')).toHaveLength(0));
};
const card = (name: string) => screen.getByRole('group', { name });
const FAILED = '加载概览数据失败';
const cardNames = ['资金账户总额', '本月净收支', '待审凭证', '当前会计期间'];

describe('home overview', { timeout: 20_000 }, () => {
  it('works out the four figures from the service answers', async () => {
    await render();
    // 12,000.00 + 300 + an unreadable balance as 0, over all three accounts.
    expect(card('资金账户总额')).toHaveTextContent('¥12,300.00');
    expect(card('资金账户总额')).toHaveTextContent('3 个账户合计余额');
    expect(card('本月净收支')).toHaveTextContent('¥3,799.75');
    expect(card('本月净收支')).toHaveTextContent('本月收入: 5,000.00 · 本月支出: 1,200.25');
    expect(within(card('本月净收支')).getByText('¥3,799.75')).not.toHaveClass('text-danger');
    expect(card('待审凭证')).toHaveTextContent('7');
    expect(card('待审凭证')).toHaveTextContent('草稿状态待审核');
    expect(card('当前会计期间')).toHaveTextContent('2024年2月');
    expect(card('当前会计期间')).toHaveTextContent('未结账期间 2 个');

    expect(service.callsTo('POST', MONTH)[0].body).toEqual({});
    expect(new URL(service.callsTo('GET', VOUCHERS)[0].url).search).toBe('?pageNum=1&pageSize=1&voucherStatus=1');
    expect(new URL(service.callsTo('GET', PERIODS)[0].url).search).toBe('?pageNum=1&pageSize=1000');
    expect(service.callsTo('POST', JOURNAL)[0].body).toEqual({ page: 1, limit: 8 });
  });

  it('asks for the figures one after another', async () => {
    const slow = deferred<Response>();
    service.on('GET', ACCOUNTS, () => slow.promise);
    await renderPages([{ path: '/', element: <HomeOverviewPage /> }], '/');
    await waitFor(() => expect(service.callsTo('POST', JOURNAL)).toHaveLength(1));
    expect(service.callsTo('POST', MONTH)).toHaveLength(0);
    // Every card waits for all four groups.
    for (const name of cardNames) expect(within(card(name)).getByRole('status')).toBeInTheDocument();
    slow.resolve(json(accounts));
    await waitFor(() => expect(card('当前会计期间')).toHaveTextContent('2024年2月'));
    expect(card('资金账户总额')).toHaveTextContent('¥12,300.00');
  });

  it.each([
    { path: ACCOUNTS, method: 'GET', failing: '资金账户总额' },
    { path: MONTH, method: 'POST', failing: '本月净收支' },
    { path: VOUCHERS, method: 'GET', failing: '待审凭证' },
    { path: PERIODS, method: 'GET', failing: '当前会计期间' },
  ])('a failed $path shows the failure on $failing only', async ({ path, method, failing }) => {
    service.on(method, path, json({ message: '服务暂时不可用' }, 500));
    await render();
    expect(await screen.findByText('服务暂时不可用')).toBeInTheDocument();
    const shown = { 资金账户总额: '¥12,300.00', 本月净收支: '¥3,799.75', 待审凭证: '草稿状态待审核', 当前会计期间: '2024年2月' };
    for (const name of cardNames) {
      if (name === failing) {
        expect(within(card(name)).getByText(FAILED)).toHaveClass('text-danger');
      } else {
        expect(card(name)).not.toHaveTextContent(FAILED);
        expect(card(name)).toHaveTextContent(shown[name as keyof typeof shown]);
      }
    }
  });

  it('writes a negative month in the danger colour, and no current period in muted text', async () => {
    service.on('POST', MONTH, json({ insum: '100', outsum: '350.40' }));
    service.on('GET', PERIODS, json({ data: [{ periodName: '2024年1月', periodStatus: 1, isCurrent: 0 }] }));
    await render();
    expect(within(card('本月净收支')).getByText('(¥250.40)')).toHaveClass('text-danger');
    expect(within(card('当前会计期间')).getByText('未设置当前期间')).toHaveClass('text-default-400');
    expect(card('当前会计期间')).toHaveTextContent('未结账期间 1 个');
  });

  it('lists the recent days with the date as sent and the amounts at the right', async () => {
    await render();
    const table = screen.getByRole('table', { name: '最近资金流水' });
    expect(within(table).getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['日期', '收入', '支出', '结余']);
    const [, first, second] = within(table).getAllByRole('row');
    expect(within(first).getAllByRole('cell').map((c) => c.textContent)).toEqual(['2024-02-20', '1,500.00', '20.50', '12,300.00']);
    expect(within(second).getAllByRole('cell').map((c) => c.textContent)).toEqual(['2024-02-19', '0.00', '(3.00)', '10,820.50']);
    expect(within(first).getAllByRole('cell').map((c) => c.classList.contains('text-right'))).toEqual([false, true, true, true]);
    // The chip counts the rows shown.
    expect(screen.getByRole('region', { name: /最近资金流水/ })).toHaveTextContent(/最近资金流水\s*2/);
  });

  it('on a failed journal shows the reason and an empty table, and the cards still show', async () => {
    service.on('POST', JOURNAL, json({ message: '流水读取失败' }, 500));
    await render();
    expect(await screen.findByText('流水读取失败')).toBeInTheDocument();
    expect(within(screen.getByRole('table', { name: '最近资金流水' })).getByText('暂无资金流水')).toBeInTheDocument();
    expect(card('资金账户总额')).toHaveTextContent('¥12,300.00');
  });

  it('reloads the figures and the recent days on refresh', async () => {
    await render();
    service.on('GET', VOUCHERS, json({ total: '12' }));
    service.on('POST', JOURNAL, json({ records: [days[0]], total: 1 }));
    await userEvent.click(screen.getByRole('button', { name: '刷新' }));
    await waitFor(() => expect(card('待审凭证')).toHaveTextContent('12'));
    await waitFor(() => expect(within(screen.getByRole('table', { name: '最近资金流水' })).getAllByRole('row')).toHaveLength(2));
    for (const [method, path] of [['GET', ACCOUNTS], ['POST', MONTH], ['GET', VOUCHERS], ['GET', PERIODS], ['POST', JOURNAL]])
      expect(service.callsTo(method, path)).toHaveLength(2);
  });

  it('follows a period closed on the periods page while it stays open beside it', async () => {
    const open = [
      { periodId: '1', periodCode: '202401', periodName: '2024年1月', periodStatus: 1, isCurrent: 1 },
      { periodId: '2', periodCode: '202402', periodName: '2024年2月', periodStatus: 1, isCurrent: 0 },
    ];
    service.on('GET', PERIODS, json({ rows: open }));
    service.on('GET', 'finance/accounting/periods/closing', () => {
      service.on('GET', PERIODS, json({ rows: [{ ...open[0], periodStatus: 3, isCurrent: 0 }, { ...open[1], isCurrent: 1 }] }));
      return new Response(null, { status: 204 });
    });
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const both = (
      <>
        <HomeOverviewPage />
        <PeriodsPage />
      </>
    );
    await renderPages([{ path: '/', element: both }], '/');
    await waitFor(() => expect(card('当前会计期间')).toHaveTextContent('未结账期间 2 个'));
    await userEvent.click(within(await screen.findByRole('listitem', { name: '2024年1月' })).getByRole('button', { name: '结账' }));
    await waitFor(() => expect(card('当前会计期间')).toHaveTextContent('未结账期间 1 个'));
    expect(card('当前会计期间')).toHaveTextContent('2024年2月');
  });

  it('speaks English', async () => {
    await render('en-US');
    expect(screen.getByRole('heading', { name: 'Financial Overview' })).toBeInTheDocument();
    expect(card('Total Account Balance')).toHaveTextContent('Combined balance of 3 accounts');
    expect(card('Net Cash Flow This Month')).toHaveTextContent('Income This Month: 5,000.00 · Expense This Month: 1,200.25');
    expect(card('Vouchers Pending Review')).toHaveTextContent('Drafts awaiting approval');
    expect(card('Current Accounting Period')).toHaveTextContent('2 unclosed periods');
    const table = screen.getByRole('table', { name: 'Recent Fund Journal' });
    expect(within(table).getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['Date', 'Income', 'Expense', 'Balance']);
    expect(screen.getByRole('button', { name: 'Refresh' })).toBeInTheDocument();
  });
});
