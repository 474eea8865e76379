import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { previousMonth } from './analysisRules';
import { ProfitAnalysisPage } from './ProfitAnalysisPage';

const LIST = 'finance/erp/profit-analysis/list';
const SUMMARY = 'finance/erp/profit-analysis/summary';

const row = (dimKey: string, extra: Record<string, unknown> = {}) => ({
  id: `order:${dimKey}`,
  dimKey,
  unitsSold: 2,
  salesAmount: '100.00',
  income: '100.00',
  expense: '15.00',
  profit: '85.00',
  recognizedProductCost: '20.00',
  afterProductCost: '65.00',
  unresolvedCostLines: 0,
  ...extra,
});
const summary = (extra: Record<string, unknown> = {}) => ({
  currency: 'USD',
  income: '1370.00',
  expense: '285.00',
  profit: '1085.00',
  afterProductCost: '-1065.00',
  orderCount: 3,
  skuCount: 3,
  sourceLineCount: 6,
  catalogCostLines: 1,
  unresolvedCostLines: 3,
  missingRateLines: 2,
  ...extra,
});

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', 'marketplaces/tree', json([]));
});
afterEach(() => clearTokens());

const render = () => renderPages([{ path: '/profit/analysis', element: <ProfitAnalysisPage /> }], '/profit/analysis');
const listBodies = () => service.callsTo('POST', LIST).map((c) => c.body as Record<string, unknown>);
const card = (name: string) => screen.getByRole('group', { name });

describe('profit analysis page', { timeout: 20_000 }, () => {
  it('asks for last month by order in dollars and shows the cards, the rows and the data-quality note', async () => {
    service.on('POST', LIST, json({ records: [row('111-1'), row('111-2', { unresolvedCostLines: 1, unitsSold: null })], total: 2 }));
    service.on('POST', SUMMARY, json(summary()));
    await render();
    const table = await screen.findByRole('table', { name: '利润分析' });
    const { fromDate, toDate } = previousMonth();
    expect(listBodies()).toEqual([{ fromDate, toDate, scope: { currency: 'USD' }, dimension: 'order', unresolvedOnly: false, page: 1, limit: 20 }]);
    expect(service.callsTo('POST', SUMMARY).map((c) => c.body)).toEqual([{ fromDate, toDate, scope: { currency: 'USD' } }]);
    expect(card('收入')).toHaveTextContent('$1,370.00');
    expect(card('扣商品成本后余额')).toHaveTextContent('($1,065.00)');
    expect(
      screen.getByText(
        '其中 1 行按商品档案估算，包含已维护的采购、头程和其他采购费用。 另有 3 行尚无商品成本，未计入已计商品成本。 有 2 行无法按所选币种折算。',
      ),
    ).toBeInTheDocument();
    const second = within(table).getAllByRole('row')[2];
    expect(second).toHaveTextContent('111-2');
    expect(second).toHaveTextContent('1 行待取价');
    expect(within(second).getAllByRole('cell')[1]).toHaveTextContent('—');
  });

  it('offers only the currencies the company has rates for', async () => {
    service.on('GET', 'marketplaces/tree', json([{ platformType: 'amazon', shops: [{ id: 'A', name: '店铺A', marketplaces: [
      { id: 'm-us', name: '美国站', countryCode: 'US', currencyCode: 'USD' },
      { id: 'm-se', name: '瑞典站', countryCode: 'SE', currencyCode: 'SEK' },
    ] }] }]));
    service.on('GET', 'finance/erp/profit/currencies', json({ currencies: ['CNY', 'USD'] }));
    service.on('POST', LIST, json({ records: [], total: 0 }));
    service.on('POST', SUMMARY, json(summary()));
    await render();
    await waitFor(() => expect(service.callsTo('GET', 'finance/erp/profit/currencies')).toHaveLength(1));
    await waitFor(() => expect(screen.getByRole('button', { name: /^币种 /u })).toBeEnabled());
    await userEvent.click(screen.getByRole('button', { name: /^币种 /u }));
    const list = screen.getAllByRole('listbox').at(-1)!;
    await waitFor(() => expect(within(list).getByText('CNY')).toBeInTheDocument());
    expect(within(list).queryByText('SEK')).toBeNull();
  });

  it('writes amounts in the currency the service answered, not the one asked for', async () => {
    service.on('POST', LIST, json({ records: [row('302-1')], total: 1 }));
    service.on('POST', SUMMARY, json(summary({ currency: 'EUR' })));
    await render();
    const table = await screen.findByRole('table', { name: '利润分析' });
    await waitFor(() => expect(within(table).getAllByRole('row')[1]).toHaveTextContent('€100.00'));
    expect(card('收入')).toHaveTextContent('€1,370.00');
  });

  it('hides a summary without source lines even when it carries amounts', async () => {
    service.on('POST', LIST, json({ records: [row('302-1')], total: 1 }));
    service.on('POST', SUMMARY, json(summary({ sourceLineCount: 0 })));
    await render();
    await screen.findByRole('table', { name: '利润分析' });
    expect(card('收入')).toHaveTextContent('—');
    expect(screen.queryByText(/按商品档案估算/)).toBeNull();
    expect(screen.queryByRole('button', { name: '查看待核实成本的 SKU' })).toBeNull();
  });

  it('switches to unresolved SKUs and back off when another dimension is chosen', async () => {
    service.on('POST', LIST, json({ records: [row('111-1')], total: 1 }));
    service.on('POST', SUMMARY, json(summary()), json(summary()), json(summary({ unresolvedCostLines: 0 })));
    await render();
    const user = userEvent.setup();
    const toggle = await screen.findByRole('button', { name: '查看待核实成本的 SKU' });
    expect(toggle).toHaveAttribute('aria-pressed', 'false');
    await user.click(toggle);
    await waitFor(() => expect(listBodies()).toHaveLength(2));
    expect(listBodies()[1]).toMatchObject({ dimension: 'sku', unresolvedOnly: true, page: 1 });
    expect(await screen.findByRole('button', { name: '显示全部 SKU' })).toHaveAttribute('aria-pressed', 'true');

    await user.selectOptions(screen.getByRole('combobox', { name: '分析维度' }), '结算');
    await waitFor(() => expect(listBodies()).toHaveLength(3));
    expect(listBodies()[2]).toMatchObject({ dimension: 'settlement', unresolvedOnly: false });
    await waitFor(() => expect(screen.queryByRole('button', { name: /SKU/ })).toBeNull());
  });

  it('makes no call while the start is after the end, and loads again once corrected', async () => {
    service.on('POST', LIST, json({ records: [row('111-1')], total: 1 }));
    service.on('POST', SUMMARY, json(summary()));
    await render();
    await screen.findByRole('table', { name: '利润分析' });
    const { toDate } = previousMonth();
    fireEvent.change(screen.getByLabelText('入账开始日'), { target: { value: '2099-01-01' } });
    expect(await screen.findByText('暂无利润数据')).toBeInTheDocument();
    expect(card('收入')).toHaveTextContent('—');
    expect(listBodies()).toHaveLength(1);
    fireEvent.change(screen.getByLabelText('入账开始日'), { target: { value: toDate } });
    await waitFor(() => expect(listBodies()).toHaveLength(2));
    expect(listBodies()[1]).toMatchObject({ fromDate: toDate, toDate });
    expect(await screen.findByText('111-1')).toBeInTheDocument();
  });

  it('keeps only the answer of the last load and shows a failure as a toast', async () => {
    const slow = deferred<Response>();
    service.on('POST', LIST, () => slow.promise, json({ records: [row('LATEST')], total: 1 }));
    service.on('POST', SUMMARY, json(summary()));
    await render();
    const { toDate } = previousMonth();
    fireEvent.change(screen.getByLabelText('入账结束日'), { target: { value: toDate.slice(0, 8) + '20' } });
    expect(await screen.findByText('LATEST')).toBeInTheDocument();
    slow.resolve(json({ records: [row('STALE')], total: 1 }));
    await new Promise((r) => setTimeout(r, 50));
    expect(screen.queryByText('STALE')).toBeNull();
    expect(service.callsTo('POST', LIST)[0].init.signal?.aborted).toBe(true);

    service.on('POST', SUMMARY, json({ message: '汇率服务不可用' }, 500));
    await userEvent.setup().click(screen.getByRole('button', { name: '查询' }));
    expect(await screen.findByText('汇率服务不可用')).toBeInTheDocument();
    expect(screen.queryByText('LATEST')).toBeNull();
  });
});
