import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { BusinessDetailPage } from './BusinessDetailPage';
import type { PeriodAnswer, PeriodLine } from './periodApi';

const PERIOD = 'finance/erp/settlementSummarySkuMonth/period';

const line = (n: number, more: Partial<PeriodLine> = {}): PeriodLine => ({
  id: String(n),
  posted_date: '2024-03-01T20:30:00.000Z',
  shop_id: '7',
  marketplace_id: 'ATVPDKIKX0DER',
  sku: `SKU-${n}`,
  asin: '',
  order_id: '',
  transaction_type: 'Order',
  amount_description: 'Principal',
  currency: 'USD',
  amount: '10.00',
  ...more,
});

const answer = (more: Partial<PeriodAnswer> = {}): PeriodAnswer => ({
  period: { range: '', from: '2024-03-01', to: '2024-03-31', dateBasis: 'site', timezone: '', marketplacePeriods: [] },
  message: '按各站点当地日期列出',
  summary: [
    { currency: 'USD', net_amount: '115.00', credits: '150.00', debits: '35.00', line_count: 4 },
    { currency: 'EUR', net_amount: '35.00', credits: '40.00', debits: '5.00', line_count: 2 },
    { currency: '', net_amount: '1.00', credits: '1.00', debits: '0.00', line_count: 1 },
  ],
  unallocatedCount: 0,
  total: 1,
  records: [line(1)],
  ...more,
});

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
});
afterEach(() => clearTokens());

const open = (query: string) => renderPages([{ path: '/business', element: <BusinessDetailPage /> }], `/business?${query}`);
const bodies = () => service.callsTo('POST', PERIOD).map((c) => c.body);

describe('business period detail', { timeout: 20_000 }, () => {
  it('lists the scope from the dashboard in table order and sends what the profit view applies of it', async () => {
    service.on('POST', PERIOD, json(answer()));
    await open('view=profit&currency=usd&to=2024-03-31&from=2024-03-01&marketplaceId=M9&range=7d&sku=K1');
    const note = screen.getByRole('note');
    expect(within(note).getByText('来自经营看板 · 请核对当前业务范围')).toBeInTheDocument();
    expect(note).toHaveTextContent('已应用来源的起止日期、店铺、站点、商品和时区条件，不扩展为整月。');
    expect(within(note).getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      '统计周期：7d',
      '站点 ID：M9',
      'SKU：K1',
      '开始：2024-03-01',
      '结束：2024-03-31',
      '来源币种：usd',
    ]);
    await waitFor(() => expect(bodies()).toHaveLength(1));
    // Small-letter currency is shown above but never sent; the marketplace id stands in for the marketplace.
    expect(bodies()[0]).toEqual({
      from: '2024-03-01',
      to: '2024-03-31',
      page: 1,
      pageSize: 25,
      range: '7d',
      dateBasis: 'site',
      timezone: 'Asia/Shanghai',
      marketplace: 'M9',
      sku: 'K1',
    });
  });

  it('shows one card per currency as received, never adding them, and no net profit yet', async () => {
    service.on('POST', PERIOD, json(answer({ unallocatedCount: 3 })));
    await open('view=profit&from=2024-03-01&to=2024-03-31');
    const usd = await screen.findByRole('article', { name: '结算净额 · USD' });
    expect(usd).toHaveTextContent('115.00收入 150.00 · 支出 35.00 · 4 笔');
    expect(screen.getByRole('article', { name: '结算净额 · EUR' })).toHaveTextContent('35.00收入 40.00 · 支出 5.00 · 2 笔');
    expect(screen.getByRole('article', { name: '结算净额 · 币种未知' })).toHaveTextContent('1.00');
    expect(screen.queryByText('151.00')).not.toBeInTheDocument();
    expect(screen.getByRole('article', { name: '净利润' })).toHaveTextContent('净利润—待成本归集完整后计算');
    expect(screen.getByText('2024-03-01 — 2024-03-31 · 各站点当地时间 · 实际入账日期')).toBeInTheDocument();
    expect(screen.getByText('另有 3 笔缺少入账时间或站点时区，无法归入日期，未计入上述金额。')).toBeInTheDocument();
    // No period zone and no zone for the line's marketplace: UTC.
    const cells = within(screen.getByRole('table')).getAllByRole('cell');
    expect(cells[0]).toHaveTextContent('2024/03/01 20:30:00');
    expect(cells[2]).toHaveTextContent('SKU-1—');
    expect(cells[4]).toHaveTextContent('USD 10.00');
  });

  it('keeps the link’s 24-hour window until the user picks dates, and pages without dropping it', async () => {
    const lines = Array.from({ length: 25 }, (_, i) => line(i + 1));
    service.on(
      'POST',
      PERIOD,
      json(answer({ period: { ...answer().period, range: '24h' }, total: 26, records: lines })),
      json(answer({ period: { ...answer().period, range: '24h' }, total: 26, records: [line(26)] })),
      json(answer({ total: 0, records: [] })),
    );
    await open('view=profit&range=24h&asOf=2024-03-02T00%3A00%3A00Z&from=2024-03-01&to=2024-03-01');
    expect(await screen.findByText('1 / 2')).toBeInTheDocument();
    expect(screen.getByText(/^近 24 小时/)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '上一页' })).toBeDisabled();
    await userEvent.click(screen.getByRole('button', { name: '下一页' }));
    expect(await screen.findByText('2 / 2')).toBeInTheDocument();
    expect(within(screen.getByRole('table')).getAllByRole('row')).toHaveLength(2);
    expect(screen.getByRole('button', { name: '下一页' })).toBeDisabled();
    expect(bodies()[1]).toMatchObject({ page: 2, range: '24h', asOf: '2024-03-02T00:00:00Z' });

    const end = screen.getByLabelText('结束日期');
    await userEvent.clear(end);
    await userEvent.type(end, '2024-03-05');
    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    expect(await screen.findByText('所选日期暂无已入账明细。尚未同步或未结算不代表利润为零。')).toBeInTheDocument();
    expect(bodies()[2]).toEqual({ from: '2024-03-01', to: '2024-03-05', page: 1, pageSize: 25, dateBasis: 'site', timezone: 'Asia/Shanghai' });
  });

  it('drops and cancels the load of a page left for other dates, and asks again when the same dates are applied', async () => {
    const slow = deferred<Response>();
    service.on(
      'POST',
      PERIOD,
      json(answer({ total: 26, records: Array.from({ length: 25 }, (_, i) => line(i + 1)) })),
      () => slow.promise,
      json(answer({ records: [line(1, { sku: 'LATEST' })] })),
      json(answer({ records: [line(1, { sku: 'AGAIN' })] })),
    );
    await open('view=profit&from=2024-03-01&to=2024-03-31');
    expect(await screen.findByText('1 / 2')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '下一页' }));
    await waitFor(() => expect(bodies()).toHaveLength(2));
    const end = screen.getByLabelText('结束日期');
    await userEvent.clear(end);
    await userEvent.type(end, '2024-03-05');
    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    expect(await screen.findByText('LATEST')).toBeInTheDocument();
    slow.resolve(json(answer({ records: [line(26, { sku: 'STALE' })] })));
    await new Promise((settle) => setTimeout(settle, 50));
    expect(screen.queryByText('STALE')).toBeNull();
    expect(service.callsTo('POST', PERIOD)[1].init.signal?.aborted).toBe(true);

    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    expect(await screen.findByText('AGAIN')).toBeInTheDocument();
    expect(bodies()[3]).toEqual(bodies()[2]);
  });

  it('will not query a start after the end, and shows the service’s refusal', async () => {
    service.on('POST', PERIOD, json({ message: '未知的时区：Mars/Olympus' }, 400));
    await open('view=profit&from=2024-03-01&to=2024-03-02&timezone=Mars%2FOlympus&dateBasis=utc');
    expect(await screen.findByRole('alert')).toHaveTextContent('未知的时区：Mars/Olympus');
    expect(screen.queryByRole('article')).not.toBeInTheDocument();
    const start = screen.getByLabelText('开始日期');
    await userEvent.clear(start);
    await userEvent.type(start, '2024-03-09');
    expect(screen.getByRole('button', { name: '查询' })).toBeDisabled();
  });

  it('shows the expense note for the costs view', async () => {
    await open('view=costs&shopId=S1');
    expect(screen.getByRole('note')).toHaveTextContent('当前为企业费用管理；来源的店铺、站点、商品及时间条件及来源币种仅供核对，未自动筛选。');
    expect(screen.getByRole('note')).toHaveTextContent('店铺：S1');
    expect(bodies()).toHaveLength(0);
  });
});
