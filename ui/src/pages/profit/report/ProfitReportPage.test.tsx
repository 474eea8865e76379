import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { ProfitReportPage } from './ProfitReportPage';
import { thisMonth } from '@/components/dateField/dateText';

const LIST = 'finance/erp/settlementSummarySkuMonth/list';
const LOAD = 'finance/erp/fin/settlementFormula/loadformula';
const SAVE = 'finance/erp/fin/settlementFormula/formulaSave';
const EXPORT = 'finance/erp/settlementSummarySkuMonth/downloadList';

const mug = {
  sku: 'YF-MUG', pname: '马克杯', asin: 'B0YFMUG001', groupname: '云帆美国店', marketname: 'US',
  principal: '700.00', sales: 2, profit: '-12.50', refundrate: null, profitrate: null,
  summary: { principal: '1370.00', sales: 4, profit: '829.00', profitrate: '60.5%' },
};

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
});
afterEach(() => clearTokens());

const render = () => renderPages([{ path: '/profit/report', element: <ProfitReportPage /> }], '/profit/report');
const bodies = () => service.callsTo('POST', LIST).map((c) => c.body as Record<string, unknown>);
const totalsRow = () => screen.queryByRole('rowgroup', { name: '合计' });
/** The table once its first load has answered: it is drawn, busy, before that. */
const loadedTable = async () => {
  const table = await screen.findByRole('table', { name: '利润报告列表' });
  await waitFor(() => expect(table).not.toHaveAttribute('aria-busy'));
  return table;
};

describe('profit report page', { timeout: 20_000 }, () => {
  it('loads this month by SKU in yuan and shows the row, its loss and the totals', async () => {
    service.on('POST', LIST, json({ records: [mug, { sku: 'YF-CUP' }], total: 2 }));
    await render();
    const table = await loadedTable();
    expect(bodies()).toEqual([
      { charttype: 'sku', currency: 'CNY', fatype: 'msku', fromDate: thisMonth(), endDate: thisMonth(), currentpage: 1, pagesize: 20 },
    ]);
    const first = within(table).getAllByRole('row')[1];
    expect(first).toHaveTextContent('YF-MUG马克杯');
    expect(within(first).getByText(/^ASIN:/).textContent).toBe('ASIN:B0YFMUG001  云帆美国店-US');
    expect(within(first).getByText('(12.50)')).toHaveClass('text-danger');
    const second = within(table).getAllByRole('row')[2];
    expect(within(second).getByText('—', { selector: 'span' })).not.toHaveClass('text-danger');
    expect(second).toHaveTextContent('—ASIN:—');
    const totals = totalsRow()!;
    expect(totals.querySelector('[data-key="principal"]')).toHaveTextContent('1,370.00');
    expect(totals.querySelector('[data-key="profitrate"]')).toHaveTextContent('-');
    expect(totals.querySelector('[data-key="refundsales"]')).toHaveTextContent('0');
    expect(totals.querySelector('[data-key="fbafee"]')?.textContent).toBe('');
  });

  it('says what the figures leave out, marks rows sold without a cost, and names the listings a row sums', async () => {
    const parent = {
      ...mug, listingCount: 2, marketplaceCount: 2, storeCount: 1, listings: ['YF-MUG-UK', 'YF-MUG-US'],
      marketplaces: ['云帆 · UK', '云帆 · US'], withoutCost: 1, profit: null,
    };
    service.on('POST', LIST, json({
      records: [parent], total: 1, withoutProfitRows: 1, withoutCostRows: 1,
      unconverted: [{ currency: 'CAD', firstDay: '2024-03-04', lastDay: '2024-03-04', days: 1 }],
    }));
    await render();
    const table = await loadedTable();
    const row = within(table).getAllByRole('row')[1];
    const sums = within(row).getByText('合计 2 个 listing · 2 个站点 · 1 个店铺');
    expect(sums).toHaveAttribute('title', 'YF-MUG-UK\nYF-MUG-US\n云帆 · UK\n云帆 · US');
    expect(within(row).queryByText(/^ASIN:/)).toBeNull();
    expect(within(row).getByLabelText('有销量但没有单位成本：采购成本按 0 计')).toBeInTheDocument();
    const profitColumn = within(table).getAllByRole('columnheader').findIndex((h) => h.textContent === '毛利润');
    expect(within(row).getAllByRole('cell')[profitColumn]).toHaveTextContent(/^—$/);
    const notes = screen.getByTestId('report-notes');
    expect(notes).toHaveTextContent('1 行的公式除数为零，不显示毛利润，也不计入合计');
    expect(notes).toHaveTextContent('1 行有销量但没有单位成本（已标记），其采购成本按 0 计');
    expect(screen.getByRole('alert')).toHaveTextContent('CAD');
  });

  it.each([
    { tab: '品类', row: {}, shows: '未对应本地产品分类' },
    { tab: '店铺', row: {}, shows: '—' },
    { tab: 'MSKU', row: { msku: 'YF-MUG-US', mname: '马克杯' }, shows: 'YF-MUG-US马克杯负责人：—' },
  ])('view $tab shows "$shows" in the first column', async ({ tab, row, shows }) => {
    service.on('POST', LIST, json({ records: [], total: 0 }), json({ records: [row], total: 1 }));
    await render();
    await screen.findByText('没有找到相关数据哦！');
    await userEvent.setup().click(screen.getByRole('tab', { name: tab }));
    const table = await screen.findByRole('table', { name: '利润报告列表' });
    await waitFor(() => expect(within(table).getAllByRole('row')[1]).toHaveTextContent(shows));
  });

  it('waits for the query button, sends the months as chosen, and reloads at once when the search is cleared', async () => {
    service.on('POST', LIST, json({ records: [mug], total: 1 }));
    await render();
    await screen.findByRole('table', { name: '利润报告列表' });
    const user = userEvent.setup();
    await user.selectOptions(screen.getByRole('combobox', { name: '币种' }), '站点币种');
    await user.selectOptions(screen.getByRole('combobox', { name: '搜索类型' }), '产品名称');
    const from = screen.getByLabelText('开始月份');
    const to = screen.getByLabelText('结束月份');
    await user.clear(from);
    await user.type(from, '2024-05');
    await user.clear(to);
    await user.type(to, '2024-03');
    await user.type(screen.getByRole('textbox', { name: '请输入' }), '  杯 ');
    expect(bodies()).toHaveLength(1);
    await user.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(bodies()).toHaveLength(2));
    expect(bodies()[1]).toMatchObject({ currency: 'MARKET', fatype: 'name', search: '杯', fromDate: '2024-05', endDate: '2024-03', currentpage: 1 });
    await user.click(screen.getByRole('button', { name: '清除搜索' }));
    await waitFor(() => expect(bodies()).toHaveLength(3));
    expect(bodies()[2]).not.toHaveProperty('search');
  });

  it('keeps the totals of page 1 on page 2 and drops them when a new query finds nothing', async () => {
    service.on('POST', LIST, json({ records: [mug], total: 45 }), json({ records: [{ sku: 'P2' }], total: 45 }), json({ records: [], total: 0 }));
    await render();
    await screen.findByRole('table', { name: '利润报告列表' });
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: '第 2 页' }));
    await screen.findByText('P2');
    expect(bodies()[1]).toMatchObject({ currentpage: 2 });
    expect(totalsRow()).not.toBeNull();
    await user.click(screen.getByRole('button', { name: '查询' }));
    await screen.findByText('没有找到相关数据哦！');
    expect(totalsRow()).toBeNull();
  });

  it('leaves the answer of the latest load on screen when an earlier one comes back last', async () => {
    const slow = deferred<Response>();
    service.on('POST', LIST, () => slow.promise, json({ records: [{ msku: 'LATEST' }], total: 1 }));
    await render();
    await userEvent.setup().click(screen.getByRole('tab', { name: 'MSKU' }));
    await screen.findByText('LATEST');
    slow.resolve(json({ records: [{ sku: 'STALE' }], total: 1 }));
    await new Promise((r) => setTimeout(r, 50));
    expect(screen.queryByText('STALE')).toBeNull();
    expect(screen.getByText('LATEST')).toBeInTheDocument();
    expect(service.callsTo('POST', LIST)[0].init.signal?.aborted).toBe(true);
  });

  it('shows a failed export in the banner over the rows it leaves, until the next load', async () => {
    service.on('POST', LIST, json({ records: [mug], total: 1 }));
    service.on('POST', EXPORT, json({ message: '导出任务过多' }, 429));
    await render();
    await screen.findByText('YF-MUG');
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: '导出' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('导出任务过多');
    expect(screen.getByText('YF-MUG')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(bodies()).toHaveLength(2));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows a failed load in the red banner, with the service message or the fallback', async () => {
    service.on('POST', LIST, json({ message: '月份须是 YYYY-MM' }, 400), json({}, 500));
    await render();
    expect(await screen.findByRole('alert')).toHaveTextContent('月份须是 YYYY-MM');
    await userEvent.setup().click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(screen.getByRole('alert')).not.toHaveTextContent('月份须是'));
    expect(screen.getByRole('alert').textContent).toBeTruthy();
  });

  it('formula dialog: no price basis is offered and the stored one goes back, blank text cannot be saved, a saved formula shows as current', async () => {
    service.on('POST', LIST, json({ records: [], total: 0 }));
    service.on('GET', LOAD, json({ formulaData: '', pricetype: 0 }));
    service.on('POST', SAVE, json({}));
    await render();
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: '毛利润计算公式' }));
    const dialog = await screen.findByRole('dialog', { name: '毛利润计算公式' });
    await within(dialog).findByText('当前公式: 利润 = SKU结算收入 - （暂无公式配置）');
    expect(within(dialog).queryByLabelText('价格口径')).toBeNull();
    const edit = within(dialog).getByLabelText('编辑公式(支持中文标签 + 自定义费用项)');
    const save = within(dialog).getByRole('button', { name: '保存' });
    await user.type(edit, '   ');
    expect(save).toBeDisabled();
    await user.type(edit, ' 采购成本+海运费 ');
    await user.click(save);
    await within(dialog).findByText('当前公式: 利润 = SKU结算收入 - 采购成本+海运费');
    expect(service.callsTo('POST', SAVE)[0].body).toEqual({ formuladata: '采购成本+海运费', pricetype: '1' });
    expect(await screen.findByText('公式已保存')).toBeInTheDocument();
    expect(bodies()).toHaveLength(1);
  });

  it('formula dialog: a refused save shows its message under "保存失败" and keeps the text', async () => {
    service.on('POST', LIST, json({ records: [], total: 0 }));
    service.on('GET', LOAD, json({ formulaData: '采购成本', pricetype: 2 }));
    service.on('POST', SAVE, json({ message: '公式中的“运费”既不是系统标签，也不是自定义费用项' }, 400));
    await render();
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: '毛利润计算公式' }));
    const dialog = await screen.findByRole('dialog');
    const edit = await within(dialog).findByLabelText('编辑公式(支持中文标签 + 自定义费用项)');
    await user.type(edit, '+运费');
    await user.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(service.callsTo('POST', SAVE)[0].body).toMatchObject({ pricetype: '2' });
    expect(await screen.findByText('保存失败')).toBeInTheDocument();
    expect(screen.getByText('公式中的“运费”既不是系统标签，也不是自定义费用项')).toBeInTheDocument();
    expect(edit).toHaveValue('采购成本+运费');
    expect(within(dialog).getByText('当前公式: 利润 = SKU结算收入 - 采购成本')).toBeInTheDocument();
  });
});
