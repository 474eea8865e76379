import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ScopeTree } from '@/components/scopePicker/scopeRules';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { BusinessDashboardPage } from './BusinessDashboardPage';

const OVERVIEW = 'finance/erp/dashboard/overview';
const tree: ScopeTree = [
  {
    platformType: 'amazon',
    shops: [{ id: 's-1', name: '店铺A', marketplaces: [{ id: 'm-de', name: '德国站', countryCode: 'DE', currencyCode: 'EUR' }] }],
  },
];

const overview = {
  meta: { currency: 'USD', note: '数据截至昨日' },
  alerts: [{ kind: 'dso', severity: 'danger', title: '回款偏慢', detail: 'DSO 超过 30 天' }],
  cashFlow: {
    net: '-1200.50',
    inflow: { total: '8800.00' },
    outflow: { total: '10000.50', note: '含广告费' },
    receivable: { total: '5400.00', aging: { d014: '1000', d1530: '2000', d3160: '1400', d60plus: '1000' } },
    dso: 0,
    trend: [{ bucket: '2024-03', inflow: '8800.00', outflow: '10000.50', net: '-1200.50' }],
  },
  profitHealth: {
    revenue: '25000.00',
    netProfit: '3085.00',
    netMargin: 0.1234,
    opex: '1200.00',
    trend: [{ bucket: '2024-03', revenue: '25000.00', expense: '21915.00', profit: '3085.00' }],
    buckets: { out_commission: '-3750.00', out_adv: '-2100.00', out_fba: '-4200.00', out_refund: '0', out_other: '-300.00' },
    byShop: [{ shopId: 's-1', name: '店铺A', profit: '3085.00' }],
    byMarketplace: [{ marketplaceId: 'm-de', profit: '3085.00' }],
    feeBreakdown: [
      { transactionType: 'Order', amountType: 'ItemFees', amount: '-3750.00', count: 120 },
      { transactionType: null, amountType: 'FBA', amount: '-4200.00', count: 98 },
    ],
  },
  settlement: { totalAmount: '18000.00', payoutAmount: '12600.00', inTransit: '5400.00' },
};

let service: FakeFetch;
beforeEach(() => {
  // Only the clock's date is fixed; timers stay real so the page's requests settle as usual.
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2024, 2, 15, 10, 0));
  // jsdom lays nothing out, so every chart box measures 0 × 0 and the library says so for each chart.
  const warn = console.warn.bind(console);
  vi.spyOn(console, 'warn').mockImplementation((...args: unknown[]) => {
    if (!String(args[0]).startsWith("[ECharts] Can't get DOM width or height")) warn(...args);
  });
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', 'marketplaces/tree', json(tree));
  service.on('POST', OVERVIEW, json(overview));
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  clearTokens();
  toast.dismiss();
});

const render = () => renderPages([{ path: '/dashboard', element: <BusinessDashboardPage /> }], '/dashboard');
const card = (name: string) => screen.getByRole('group', { name });
const overviewBodies = () => service.callsTo('POST', OVERVIEW).map((call) => call.body);

async function chooseCurrency(code: string) {
  await userEvent.click(screen.getByRole('button', { name: /^币种 / }));
  await userEvent.click(await screen.findByRole('button', { name: code }));
  await userEvent.click(screen.getByRole('button', { name: '确定' }));
}

describe('business dashboard page', { timeout: 20_000 }, () => {
  it('asks for the last 30 days by month in dollars and shows the three sections', async () => {
    await render();
    expect(await screen.findByRole('group', { name: '销售收入' })).toHaveTextContent('$25,000.00');
    expect(overviewBodies()).toEqual([{ scope: { currency: 'USD' }, fromDate: '2024-02-14', toDate: '2024-03-15', granularity: 'month' }]);

    expect(card('现金净流入')).toHaveTextContent('($1,200.50)');
    expect(within(card('现金净流入')).getByText('($1,200.50)')).toHaveClass('text-danger');
    expect(card('现金流出')).toHaveTextContent('含广告费');
    expect(card('回款周期 DSO')).toHaveTextContent('—');
    expect(card('现金余额')).toHaveTextContent('待接入');
    expect(card('净利率')).toHaveTextContent('12.34%');
    expect(card('毛利')).toHaveTextContent('待接入');
    expect(within(card('净利润')).getByText('$3,085.00')).not.toHaveClass('text-danger');
    expect(card('在途(差额)')).toHaveTextContent('$5,400.00');
    expect(screen.getByText('回款偏慢:DSO 超过 30 天')).toHaveClass('text-danger');
    expect(screen.getByText('数据截至昨日')).toBeInTheDocument();
    for (const chart of ['现金流趋势(流入 vs 流出)', '应收账龄分布', '利润趋势(收入 / 费用 / 净利)', '费用结构', '单店利润排行', '单站点利润排行'])
      expect(screen.getByRole('img', { name: chart })).toBeInTheDocument();

    const fees = screen.getByRole('table', { name: '费用结构明细' });
    const fba = within(fees).getByText('FBA').closest('tr')!;
    expect(fba).toHaveTextContent('—');
    expect(fba).toHaveTextContent('($4,200.00)');
    expect(fba).toHaveTextContent('98');
  });

  it('shows the not-applicable texts in place of a missing cash flow and settlement', async () => {
    service.on('POST', OVERVIEW, json({ ...overview, cashFlow: undefined, settlement: undefined, profitHealth: { ...overview.profitHealth, feeBreakdown: [] } }));
    await render();
    expect(await screen.findByText('当前筛选下现金流无法按商品归属拆分，不适用。')).toBeInTheDocument();
    expect(screen.getByText('结算回款无法归属到 Listing 负责人，不适用。')).toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: '现金流健康' })).toBeNull();
    expect(screen.queryByRole('group', { name: '现金净流入' })).toBeNull();
    expect(screen.queryByRole('table', { name: '费用结构明细' })).toBeNull();
    expect(card('销售收入')).toHaveTextContent('$25,000.00');
  });

  it('writes amounts in the currency of the answer, else of the scope', async () => {
    service.on('POST', OVERVIEW, json({ ...overview, meta: {} }), json({ ...overview, meta: { currency: 'GBP' } }));
    await render();
    await screen.findByRole('group', { name: '销售收入' });
    await chooseCurrency('EUR');
    await waitFor(() => expect(card('销售收入')).toHaveTextContent('£25,000.00'));
    expect(overviewBodies().at(-1)).toMatchObject({ scope: { currency: 'EUR' } });

    service.on('POST', OVERVIEW, json({ ...overview, meta: {} }));
    await userEvent.click(screen.getByRole('button', { name: '刷新' }));
    await waitFor(() => expect(card('销售收入')).toHaveTextContent('€25,000.00'));
  });

  it('shows only the answer to the latest scope when an earlier one arrives later', async () => {
    await render();
    await screen.findByRole('group', { name: '销售收入' });
    const slowAnswer = deferred<Response>();
    service.on('POST', OVERVIEW, (call) => {
      const currency = (call.body as { scope: { currency: string } }).scope.currency;
      if (currency === 'CNY') return slowAnswer.promise;
      return json({ ...overview, meta: { currency }, profitHealth: { ...overview.profitHealth, revenue: '777.00' } });
    });
    await chooseCurrency('CNY');
    expect(screen.queryByRole('group', { name: '销售收入' })).toBeNull();
    expect(screen.getByRole('button', { name: '刷新' })).toBeDisabled();
    await chooseCurrency('EUR');
    await waitFor(() => expect(card('销售收入')).toHaveTextContent('€777.00'));

    slowAnswer.resolve(json({ ...overview, meta: { currency: 'CNY' }, profitHealth: { ...overview.profitHealth, revenue: '111.00' } }));
    await slowAnswer.promise;
    await new Promise((settle) => setTimeout(settle, 50));
    expect(card('销售收入')).toHaveTextContent('€777.00');
    expect(screen.getByRole('button', { name: '刷新' })).toBeEnabled();
    const abandoned = service.callsTo('POST', OVERVIEW).find((call) => (call.body as { scope: { currency: string } }).scope.currency === 'CNY');
    expect(abandoned?.init.signal?.aborted).toBe(true);
  });

  it('sets both dates from a preset, and a typed date keeps the preset shown', async () => {
    await render();
    await screen.findByRole('group', { name: '销售收入' });
    const range = screen.getByRole('combobox', { name: '日期范围' });
    await userEvent.selectOptions(range, '上月');
    await waitFor(() => expect(overviewBodies().at(-1)).toMatchObject({ fromDate: '2024-02-01', toDate: '2024-02-29' }));
    expect(screen.getByLabelText('开始日期')).toHaveValue('2024-02-01');
    expect(screen.getByLabelText('结束日期')).toHaveValue('2024-02-29');

    const sent = overviewBodies().length;
    await userEvent.selectOptions(screen.getByRole('combobox', { name: '粒度' }), '日');
    await waitFor(() => expect(overviewBodies().at(-1)).toMatchObject({ fromDate: '2024-02-01', granularity: 'day' }));
    expect(overviewBodies()).toHaveLength(sent + 1);

    const from = screen.getByLabelText('开始日期');
    await userEvent.clear(from);
    await userEvent.type(from, '2024-01-10');
    await waitFor(() => expect(overviewBodies().at(-1)).toEqual({ scope: { currency: 'USD' }, fromDate: '2024-01-10', toDate: '2024-02-29', granularity: 'day' }));
    expect(range).toHaveValue('lastMonth');
  });

  it('shows a failure as a toast and in the middle of the page', async () => {
    service.on('POST', OVERVIEW, json({ message: '看板数据计算失败' }, 500));
    await render();
    await waitFor(() => expect(screen.getAllByText('看板数据计算失败')).toHaveLength(2));
    expect(screen.getByRole('alert')).toHaveTextContent('看板数据计算失败');
    expect(screen.queryByText('暂无看板数据')).toBeNull();
  });

  it('shows the empty text for an answer without an overview, with the scope picker off for an empty tree', async () => {
    service.on('POST', OVERVIEW, json(null));
    service.on('GET', 'marketplaces/tree', json({ message: 'no tree' }, 500));
    await render();
    expect(await screen.findByText('暂无看板数据')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /^币种 / })).toBeDisabled();
  });
});
