import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch, type FetchCall } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { DeferredTransactionsPage } from './DeferredTransactionsPage';
import { ShipSettlementPage } from './ShipSettlementPage';
import { SummaryReportPage } from './SummaryReportPage';
import { TaxReportPage } from './TaxReportPage';

const ERP = 'finance/erp';

interface Report {
  name: string;
  page: () => ReactElement;
  list: string;
  summary: string;
  title: string;
  search: string;
  /** What the summary call is sent when the search holds "abc". */
  summaryBody: (search: string) => object;
  row: (marker: string) => object;
}

const reports: Report[] = [
  {
    name: 'shipment settlement',
    page: () => <ShipSettlementPage />,
    list: 'ship-settlement/list',
    summary: 'ship-settlement/summary',
    title: '发货结算报表',
    search: '搜索发货单号 / 渠道 / 承运商',
    summaryBody: (search) => ({ search }),
    row: (marker) => ({ shipNo: marker, freightAmount: '10' }),
  },
  {
    name: 'deferred transactions',
    page: () => <DeferredTransactionsPage />,
    list: 'deferred-transactions/list',
    summary: 'deferred-transactions/summary',
    title: '延迟交易',
    search: '订单号 / SKU / ASIN',
    summaryBody: (search) => ({ search }),
    row: (marker) => ({ amazonOrderId: marker, amount: '1' }),
  },
  {
    name: 'summary report',
    page: () => <SummaryReportPage />,
    list: 'settlement-summary/list',
    summary: 'settlement-summary/monthly',
    title: 'Summary 报表',
    search: '结算号 / 站点',
    summaryBody: () => ({}),
    row: (marker) => ({ amazonSettlementId: marker, totalAmount: '1' }),
  },
  {
    name: 'tax report',
    page: () => <TaxReportPage />,
    list: 'tax-report/list',
    summary: 'tax-report/summary',
    title: '涉税报表',
    search: '订单号 / SKU / ASIN',
    summaryBody: () => ({}),
    row: (marker) => ({ amazonOrderId: marker, amount: '1' }),
  },
];

const PATH = '/report';
let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
});
afterEach(() => clearTokens());

const render = (page: ReactElement) => renderPages([{ path: PATH, element: page }], PATH);
const bodies = (path: string) => service.callsTo('POST', `${ERP}/${path}`).map((c) => c.body);
const answerBoth = (report: Report, list: object, summary: unknown) => {
  service.on('POST', `${ERP}/${report.list}`, json(list));
  service.on('POST', `${ERP}/${report.summary}`, json(summary));
};
const card = (label: string) => screen.getByRole('group', { name: label });

describe('settlement reports', { timeout: 20_000 }, () => {
  it.each(reports)('$name: three keystrokes make three loads of page 1 and only the last answer stays', async (report) => {
    const held = new Map<string, ReturnType<typeof deferred<Response>>>();
    service.on('POST', `${ERP}/${report.list}`, (call: FetchCall) => {
      const search = ((call.body as { search?: string }).search ?? '') as string;
      const answer = deferred<Response>();
      held.set(search, answer);
      return answer.promise;
    });
    service.on('POST', `${ERP}/${report.summary}`, json(null));
    await render(report.page());
    await waitFor(() => expect(held.has('')).toBe(true));
    expect(bodies(report.list)).toEqual([{ page: 1, limit: 20 }]);
    expect(bodies(report.summary)).toEqual([{}]);

    await userEvent.type(screen.getByLabelText(report.search), 'abc');
    await waitFor(() => expect(bodies(report.list)).toHaveLength(4));
    expect(bodies(report.list).slice(1)).toEqual(['a', 'ab', 'abc'].map((search) => ({ search, page: 1, limit: 20 })));
    expect(bodies(report.summary).at(-1)).toEqual(report.summaryBody('abc'));

    held.get('abc')!.resolve(json({ records: [report.row('LAST-ANSWER')], total: 1 }));
    expect(await screen.findByText('LAST-ANSWER')).toBeInTheDocument();
    // The earlier searches answer late; the page keeps showing the last one's.
    for (const search of ['', 'a', 'ab']) held.get(search)!.resolve(json({ records: [report.row(`LATE-${search}`)], total: 1 }));
    await new Promise((r) => setTimeout(r, 50));
    expect(screen.queryByText(/^LATE-/)).not.toBeInTheDocument();
    expect(screen.getByText('LAST-ANSWER')).toBeInTheDocument();
  });

  it.each(reports)('$name: the query button on page 3 loads page 1 again and the pager marks it', async (report) => {
    answerBoth(report, { records: [report.row('R-1')], total: 45 }, null);
    await render(report.page());
    const table = await screen.findByRole('table', { name: report.title });
    await within(table).findByText('R-1');
    await userEvent.click(screen.getByRole('button', { name: '第 3 页' }));
    await waitFor(() => expect(bodies(report.list).at(-1)).toEqual({ page: 3, limit: 20 }));
    expect(screen.getByRole('button', { name: '第 3 页' })).toHaveAttribute('aria-current', 'page');

    const before = bodies(report.list).length;
    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(bodies(report.list)).toHaveLength(before + 1));
    expect(bodies(report.list).at(-1)).toEqual({ page: 1, limit: 20 });
    await waitFor(() => expect(screen.getByRole('button', { name: '第 1 页' })).toHaveAttribute('aria-current', 'page'));
    // The same search and page again is still asked again.
    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(bodies(report.list)).toHaveLength(before + 2));
  });

  it.each(reports)('$name: money the summary left out for want of a rate is named above the figures', async (report) => {
    const leftOut = { unconverted: [{ currency: 'CAD', firstDay: '2023-03-04', lastDay: '2023-03-04', days: 1 }] };
    answerBoth(report, { records: [report.row('R-1')], total: 1 }, report.summary.endsWith('monthly') ? { records: [], ...leftOut } : leftOut);
    await render(report.page());
    expect(await screen.findByRole('alert')).toHaveTextContent('CAD：2023-03-04 没有汇率');
  });

  it('a null summary shows the default cards, money as ¥0.00 or $0.00', async () => {
    for (const [report, cards] of [
      [reports[0], { 发货单数: '0', 发货总数量: '0', 运费合计: '¥0.00', 报关费合计: '¥0.00', 结算金额合计: '¥0.00' }],
      [reports[1], { 延迟交易笔数: '0', 延迟交易总额: '$0.00' }],
      [reports[3], { 涉税笔数: '0', 税金合计: '$0.00' }],
    ] as const) {
      answerBoth(report, { records: 'not a list' }, null);
      const view = await render(report.page());
      await waitFor(() => expect(bodies(report.summary).length).toBeGreaterThan(0));
      expect(await screen.findByText(report === reports[0] ? '暂无发货结算数据' : report === reports[1] ? '暂无延迟交易' : '暂无涉税数据', { selector: 'td *, td' })).toBeInTheDocument();
      for (const [label, value] of Object.entries(cards)) expect(card(label)).toHaveTextContent(value);
      view.unmount();
    }
  });

  it('counts: the tax card shows 12345 as it is, the shipment card with a separator', async () => {
    answerBoth(reports[3], { records: [], total: 0 }, { txCount: 12345, totalAmount: '-1234.5', byType: [{ transactionType: 'Tax', cnt: 12345, total: '7' }] });
    const tax = await render(reports[3].page());
    await waitFor(() => expect(card('涉税笔数')).toHaveTextContent(/^涉税笔数12345$/));
    expect(card('税金合计')).toHaveTextContent('($1,234.50)');
    const byType = screen.getByRole('table', { name: '按税种汇总' });
    expect(within(byType).getByText('Tax').closest('tr')).toHaveTextContent('Tax12345$7.00');
    tax.unmount();

    answerBoth(reports[0], { records: [], total: 0 }, { shipmentCount: 12345, totalQuantity: 98765, totalFreight: '1200.5', totalCustoms: 0, totalSettlement: null });
    await render(reports[0].page());
    await waitFor(() => expect(card('发货单数')).toHaveTextContent('12,345'));
    expect(card('发货总数量')).toHaveTextContent('98,765');
    expect(card('运费合计')).toHaveTextContent('¥1,200.50');
    expect(card('结算金额合计')).toHaveTextContent('¥0.00');
  });

  it.each([
    {
      name: 'a deferred line without currency is in dollars',
      report: reports[1],
      record: { amazonOrderId: 'MARK', amount: '-12.5' },
      shows: '($12.50)',
    },
    {
      name: 'a deferred line names its order by the order id when Amazon’s is missing',
      report: reports[1],
      record: { orderId: 'MARK', amount: '3', currency: 'GBP' },
      shows: '£3.00',
    },
    {
      name: 'a shipment without freight currency is in yuan',
      report: reports[0],
      record: { shipNo: 'MARK', freightAmount: '1500', customsAmount: '20', actualShipAt: '2026-03-01 08:30:00' },
      shows: '¥1,500.00¥20.00',
    },
    {
      name: 'a shipment in dollars',
      report: reports[0],
      record: { shipNo: 'MARK', freightAmount: '980', customsAmount: '120', freightCurrency: 'USD' },
      shows: '$980.00$120.00',
    },
    {
      name: 'a settlement with currencyCode EUR and no currency is in euros',
      report: reports[2],
      record: { amazonSettlementId: 'MARK', totalAmount: '39.5', payoutAmount: '39.5', currencyCode: 'EUR' },
      shows: '€39.50€39.50',
    },
    {
      name: 'a settlement’s currency wins over its currencyCode',
      report: reports[2],
      record: { settlementId: 'MARK', totalAmount: '1000', currency: 'JPY', currencyCode: 'EUR' },
      shows: '¥1,000',
    },
    {
      name: 'a settlement with neither is in dollars',
      report: reports[2],
      record: { amazonSettlementId: 'MARK', totalAmount: '5' },
      shows: '$5.00',
    },
    {
      name: 'a tax line without currency is in dollars',
      report: reports[3],
      record: { amazonOrderId: 'MARK', amount: '8' },
      shows: '$8.00',
    },
  ])('$name', async ({ report, record, shows }) => {
    answerBoth(report, { records: [record], total: 1 }, null);
    await render(report.page());
    const table = await screen.findByRole('table', { name: report.title });
    const row = (await within(table).findByText('MARK')).closest('tr')!;
    expect(row.textContent).toContain(shows);
  });

  it('a failed load shows the service’s message and empties the list, keeping total and cards', async () => {
    const report = reports[1];
    service.on(
      'POST',
      `${ERP}/${report.list}`,
      json({ records: [report.row('R-1')], total: 45 }),
      json({ message: '没有 EUR 的汇率，无法换算' }, 409),
    );
    service.on('POST', `${ERP}/${report.summary}`, json({ txCount: 45, totalAmount: '-169.99', byType: [] }));
    await render(report.page());
    await screen.findByText('R-1');
    expect(card('延迟交易笔数')).toHaveTextContent('45');

    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    expect(await screen.findByText('没有 EUR 的汇率，无法换算')).toBeInTheDocument();
    expect(await screen.findByText('暂无延迟交易')).toBeInTheDocument();
    expect(screen.queryByText('R-1')).not.toBeInTheDocument();
    expect(card('延迟交易笔数')).toHaveTextContent('45');
    expect(card('延迟交易总额')).toHaveTextContent('($169.99)');
    expect(screen.getByRole('button', { name: '第 3 页' })).toBeInTheDocument();
  });

  it('deferred transactions: the type filter sends the type as shown and starts at page 1', async () => {
    const report = reports[1];
    answerBoth(report, { records: [report.row('R-1')], total: 45 }, null);
    await render(report.page());
    await screen.findByText('R-1');
    await userEvent.click(screen.getByRole('button', { name: '第 2 页' }));
    await waitFor(() => expect(bodies(report.list).at(-1)).toEqual({ page: 2, limit: 20 }));
    const select = screen.getByLabelText('交易类型筛选');
    expect(within(select).getAllByRole('option').map((o) => o.textContent)).toEqual(['全部交易类型', 'Refund', 'OtherTransaction']);
    await userEvent.selectOptions(select, 'OtherTransaction');
    await waitFor(() => expect(bodies(report.list).at(-1)).toEqual({ transactionType: 'OtherTransaction', page: 1, limit: 20 }));
    expect(bodies(report.summary).at(-1)).toEqual({ transactionType: 'OtherTransaction' });
  });

  it('summary report: the monthly table lists every month unpaged and is asked again with each load', async () => {
    const report = reports[2];
    const months = Array.from({ length: 25 }, (_, i) => ({ month: `2024-${String((i % 12) + 1).padStart(2, '0')}`, marketplaceName: `M${i}`, settlementCount: 1200, totalAmount: '12.01', payoutAmount: '0' }));
    months.push({ month: '', marketplaceName: '', settlementCount: 0, totalAmount: 'x', payoutAmount: '0' });
    answerBoth(report, { records: [report.row('S-1')], total: 1 }, { records: months });
    await render(report.page());
    const monthly = await screen.findByRole('table', { name: '月度汇总' });
    await within(monthly).findByText('M24');
    const rows = within(monthly).getAllByRole('row').slice(1);
    expect(rows).toHaveLength(26);
    expect(rows[0]).toHaveTextContent('2024-01M01,200$12.01$0.00');
    expect(rows[25]).toHaveTextContent('——0—$0.00');
    expect(within(monthly.closest('section')!).queryByRole('navigation')).not.toBeInTheDocument();

    await userEvent.type(screen.getByLabelText(report.search), 'S');
    await waitFor(() => expect(bodies(report.summary)).toHaveLength(2));
    expect(bodies(report.summary)).toEqual([{}, {}]);
  });
});
