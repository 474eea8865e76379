import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { monthOptions } from './reportFormat';
import { ReportGeneratePage } from './ReportGeneratePage';
import { ReportItemsPage } from './ReportItemsPage';
import { ReportTemplatesPage } from './ReportTemplatesPage';

const TEMPLATES = 'finance/accounting/report-templates/list';
const ITEMS = 'finance/accounting/report-items/list';
const GENERATE = 'finance/accounting/report/generate';

const templates = [
  { templateId: '1', templateName: 'Balance Sheet', templateCode: 'BALANCE_SHEET', templateType: 'BALANCE_SHEET', status: 1 },
  { templateId: '2', templateName: '利润表', templateCode: 'INCOME_STATEMENT', templateType: 'INCOME_STATEMENT', status: 1 },
  { templateId: '3', templateName: '自编表', templateCode: 'MINE', templateType: 'OTHER_KIND', status: 1 },
];
// Seeded for an accounting standard: each opens beside the comparison its printed form carries.
const standardTemplates = [
  { ...templates[0], templateCode: 'SMALL_BUSINESS_BALANCE_SHEET', compareType: 'YEAR_OPENING' },
  { ...templates[1], templateCode: 'SMALL_BUSINESS_INCOME_STATEMENT', compareType: 'YEAR_TO_DATE' },
  templates[2],
];
const lines = [
  { itemId: '2', itemName: '应收账款', itemLevel: 2, lineNumber: 2, amount: 9500, comparisonAmount: 10000, changeAmount: -500, changeRate: '-5%' },
  { itemId: '1', itemName: '流动资产', itemLevel: 1, lineNumber: 1, amount: 123456, comparisonAmount: 123456, changeAmount: 0, changeRate: '0.00%' },
];

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', TEMPLATES, json({ rows: templates, total: 3 }));
  service.on('POST', GENERATE, json({ items: lines }));
  service.on('GET', 'finance/accounting/periods/list', json(months.map((m) => ({ periodCode: m.value }))));
});
afterEach(() => clearTokens());

const months = monthOptions(new Date());
const rowOf = (name: string) => screen.getByRole('cell', { name }).closest('tr') as HTMLElement;

describe('report generation', { timeout: 20_000 }, () => {
  it('asks for the comparison exactly when a month is chosen and colours the change by its sign', async () => {
    const user = userEvent.setup();
    await renderPages([{ path: '/g', element: <ReportGeneratePage /> }], '/g');
    await waitFor(() => expect(screen.getByLabelText('报表模板')).toHaveValue('BALANCE_SHEET'));

    await user.click(screen.getByRole('button', { name: '生成报表' }));
    await screen.findByRole('heading', { name: 'Balance Sheet' });
    await user.selectOptions(screen.getByLabelText('对比期间'), months[1].value);
    await user.click(screen.getByRole('button', { name: '生成报表' }));
    await waitFor(() => expect(service.callsTo('POST', GENERATE)).toHaveLength(2));
    const [alone, compared] = service.callsTo('POST', GENERATE).map((c) => c.body);
    expect(alone).toEqual({ templateCode: 'BALANCE_SHEET', period: months[0].value, amountUnit: '1', includeComparison: false, includeChartData: true });
    expect(compared).toEqual({ ...(alone as object), comparePeriod: months[1].value, includeComparison: true });

    // Lines in line order; a fall in the danger colour with a danger chip, no change uncoloured with a success chip.
    const names = screen.getAllByRole('row').slice(1).map((r) => within(r).getAllByRole('cell')[0].textContent);
    expect(names).toEqual(['流动资产', '应收账款']);
    const fall = within(rowOf('应收账款')).getByText('-500.00');
    expect(fall).toHaveClass('text-danger');
    expect(within(rowOf('应收账款')).getByText('-5%')).toHaveClass('text-danger');
    expect(within(rowOf('流动资产')).getByText('0.00', { selector: 'span' })).not.toHaveClass('text-success', 'text-danger');
    expect(within(rowOf('流动资产')).getByText('0.00%')).toHaveClass('text-success');
    expect(rowOf('应收账款').querySelector('td')).toHaveStyle({ paddingLeft: '32px' });
  });

  it('compares with the year to date under its own column and leaves a heading without amounts', async () => {
    const user = userEvent.setup();
    const heading = { itemId: '9', itemName: '一、经营活动', itemLevel: 1, lineNumber: 3, amount: 500, comparisonAmount: 900, changeAmount: -400, changeRate: '-44.44%', isHeading: true };
    service.on('POST', GENERATE, json({ items: [...lines, heading] }));
    await renderPages([{ path: '/g', element: <ReportGeneratePage /> }], '/g');
    await waitFor(() => expect(screen.getByLabelText('报表模板')).toHaveValue('BALANCE_SHEET'));
    await user.selectOptions(screen.getByLabelText('对比期间'), 'YEAR_TO_DATE');
    await user.click(screen.getByRole('button', { name: '生成报表' }));
    await screen.findByRole('heading', { name: 'Balance Sheet' });
    expect(service.callsTo('POST', GENERATE)[0].body).toMatchObject({ compareType: 'YEAR_TO_DATE', includeComparison: true });
    expect(service.callsTo('POST', GENERATE)[0].body).not.toHaveProperty('comparePeriod');
    expect(screen.getByRole('columnheader', { name: '本年累计金额' })).toBeInTheDocument();
    expect(within(rowOf('一、经营活动')).getAllByRole('cell').slice(2).map((c) => c.textContent)).toEqual(['', '', '']);
    expect(within(rowOf('应收账款')).getAllByRole('cell')[2]).toHaveTextContent('9,500.00');
  });

  it("opens a standard's template beside the comparison its printed form carries", async () => {
    service.on('GET', TEMPLATES, json({ rows: standardTemplates, total: 3 }));
    const user = userEvent.setup();
    await renderPages([{ path: '/g', element: <ReportGeneratePage /> }], '/g');
    await waitFor(() => expect(screen.getByLabelText('报表模板')).toHaveValue('SMALL_BUSINESS_BALANCE_SHEET'));
    expect(screen.getByLabelText('对比期间')).toHaveValue('YEAR_OPENING');
    await user.selectOptions(screen.getByLabelText('报表模板'), 'SMALL_BUSINESS_INCOME_STATEMENT');
    expect(screen.getByLabelText('对比期间')).toHaveValue('YEAR_TO_DATE');
  });

  it('says how many vouchers of the period the statement leaves out for being unposted', async () => {
    const user = userEvent.setup();
    service.on('POST', GENERATE, json({ items: lines, unpostedVouchers: 3 }), json({ items: lines, unpostedVouchers: 0 }));
    await renderPages([{ path: '/g', element: <ReportGeneratePage /> }], '/g');
    await waitFor(() => expect(screen.getByLabelText('报表模板')).toHaveValue('BALANCE_SHEET'));
    await user.click(screen.getByRole('button', { name: '生成报表' }));
    expect(await screen.findByRole('status')).toHaveTextContent('本期还有 3 张凭证未过账');
    await user.click(screen.getByRole('button', { name: '生成报表' }));
    await waitFor(() => expect(service.callsTo('POST', GENERATE)).toHaveLength(2));
    await waitFor(() => expect(screen.queryByText(/张凭证未过账/)).toBeNull());
  });

  it('hides the report again when a generation fails', async () => {
    const user = userEvent.setup();
    await renderPages([{ path: '/g', element: <ReportGeneratePage /> }], '/g');
    await waitFor(() => expect(screen.getByLabelText('报表模板')).toHaveValue('BALANCE_SHEET'));
    await user.click(screen.getByRole('button', { name: '生成报表' }));
    await screen.findByRole('heading', { name: 'Balance Sheet' });
    service.on('POST', GENERATE, json({ message: '会计期间 202612 不存在' }, 404));
    await user.click(screen.getByRole('button', { name: '生成报表' }));
    await screen.findByText('会计期间 202612 不存在');
    expect(screen.queryByRole('heading', { name: 'Balance Sheet' })).toBeNull();
    expect(screen.getByText('选择模板与期间后点击「生成报表」')).toBeInTheDocument();
  });
});

describe('report items', { timeout: 20_000 }, () => {
  it('asks when the tab changes or Query is pressed, never for a unit alone', async () => {
    const user = userEvent.setup();
    await renderPages([{ path: '/i', element: <ReportItemsPage /> }], '/i');
    await waitFor(() => expect(service.callsTo('POST', GENERATE)).toHaveLength(1));
    await screen.findByText('流动资产');
    expect(service.callsTo('POST', GENERATE)[0].body).toEqual({ period: months[0].value, templateCode: 'BALANCE_SHEET', amountUnit: '1' });

    await user.selectOptions(screen.getByLabelText('金额单位'), '10000');
    expect(service.callsTo('POST', GENERATE)).toHaveLength(1);
    expect(within(rowOf('流动资产')).getAllByRole('cell')[2]).toHaveTextContent('123,456.00');

    await user.click(screen.getByRole('tab', { name: '利润表' }));
    await waitFor(() => expect(service.callsTo('POST', GENERATE)).toHaveLength(2));
    expect(service.callsTo('POST', GENERATE)[1].body).toMatchObject({ templateCode: 'INCOME_STATEMENT', amountUnit: '10000' });
    await waitFor(() => expect(within(rowOf('流动资产')).getAllByRole('cell')[2]).toHaveTextContent('12.3456'));

    await user.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(service.callsTo('POST', GENERATE)).toHaveLength(3));
  });

  it("opens a standard's templates beside the comparison their printed forms carry", async () => {
    service.on('GET', TEMPLATES, json({ rows: standardTemplates, total: 3 }));
    const user = userEvent.setup();
    await renderPages([{ path: '/i', element: <ReportItemsPage /> }], '/i');
    await waitFor(() => expect(service.callsTo('POST', GENERATE)).toHaveLength(1));
    expect(service.callsTo('POST', GENERATE)[0].body).toEqual({
      period: months[0].value,
      compareType: 'YEAR_OPENING',
      templateCode: 'SMALL_BUSINESS_BALANCE_SHEET',
      amountUnit: '1',
    });
    expect(screen.getByLabelText('对比期间')).toHaveValue('YEAR_OPENING');

    await user.click(screen.getByRole('tab', { name: '利润表' }));
    await waitFor(() => expect(service.callsTo('POST', GENERATE)).toHaveLength(2));
    expect(service.callsTo('POST', GENERATE)[1].body).toMatchObject({ compareType: 'YEAR_TO_DATE' });
    // A template of the company's own keeps whatever comparison is chosen.
    await user.click(screen.getByRole('tab', { name: '自编表' }));
    await waitFor(() => expect(service.callsTo('POST', GENERATE)).toHaveLength(3));
    expect(service.callsTo('POST', GENERATE)[2].body).toMatchObject({ templateCode: 'MINE', compareType: 'YEAR_TO_DATE' });
  });
});

describe('report templates', { timeout: 20_000 }, () => {
  it('selects the first template, sorts its items with unnumbered ones first, and searches names only', async () => {
    service.on(
      'GET',
      ITEMS,
      json([
        { itemId: '12', itemCode: 'B', itemName: '乙', itemLevel: 3, lineNumber: 2, formulaType: 'FORMULA', calculationRule: '[A] * 2', status: '1' },
        { itemId: '11', itemCode: 'A', itemName: '甲', itemLevel: 1, lineNumber: 1, formulaType: 'DIRECT', calculationRule: '1001', status: '0' },
        { itemId: '13', itemCode: 'C', itemName: '丙', itemLevel: 1, formulaType: 'ODD', status: '1' },
      ]),
    );
    const user = userEvent.setup();
    await renderPages([{ path: '/t', element: <ReportTemplatesPage /> }], '/t');
    await screen.findByRole('heading', { name: 'Balance Sheet 项目列表' });
    // The heading shows as soon as the template is chosen; its items are asked for a moment later.
    await waitFor(() => expect(service.callsTo('GET', ITEMS).length).toBeGreaterThan(0));
    expect(service.callsTo('GET', ITEMS)[0].url).toContain('templateId=1');
    const table = screen.getByRole('table', { name: '报表项目列表' });
    await within(table).findByText('甲');
    const codes = within(table).getAllByRole('row').slice(1).map((r) => within(r).getAllByRole('cell')[1].textContent);
    expect(codes).toEqual(['C', 'A', 'B']);
    expect(within(table).getByText('乙')).toHaveStyle({ paddingLeft: '40px' });
    expect(within(rowOf('A')).getByText('禁用')).toBeInTheDocument();
    expect(within(rowOf('C')).getByText('ODD')).toBeInTheDocument();
    // The third template's type is not one of the four: shown as it is.
    expect(screen.getByText('OTHER_KIND')).toBeInTheDocument();

    await user.type(screen.getByPlaceholderText('搜索模板...'), '  balance ');
    expect(screen.getByRole('button', { name: /^Balance Sheet/ })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /^利润表/ })).toBeNull();
    expect(screen.getByRole('heading', { name: 'Balance Sheet 项目列表' })).toBeInTheDocument();
  });

  it('selects the first remaining template when the selected first one is deleted', async () => {
    // The list reloads after the delete has answered, so for a moment the removed template is still on screen.
    const reloaded = deferred<Response>();
    service.on('GET', TEMPLATES, json({ rows: templates, total: 3 }), () => reloaded.promise);
    service.on('GET', ITEMS, json([]));
    service.on('DELETE', 'finance/accounting/report-templates/1', json(null));
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const user = userEvent.setup();
    await renderPages([{ path: '/t', element: <ReportTemplatesPage /> }], '/t');
    await screen.findByRole('heading', { name: 'Balance Sheet 项目列表' });
    await user.click(screen.getAllByRole('button', { name: '删除模板' })[0]);
    await screen.findByText('删除成功');
    await waitFor(() => expect(service.callsTo('GET', TEMPLATES)).toHaveLength(2));
    reloaded.resolve(json({ rows: templates.slice(1), total: 2 }));
    await waitFor(() => expect(screen.queryByRole('button', { name: /^Balance Sheet/ })).toBeNull());
    expect(screen.getByRole('heading', { name: '利润表 项目列表' })).toBeInTheDocument();
    await waitFor(() => expect(service.callsTo('GET', ITEMS).some((c) => c.url.includes('templateId=2'))).toBe(true));
  });

  it('refuses a new item with no template and opens nothing', async () => {
    service.on('GET', TEMPLATES, json({ rows: [], total: 0 }));
    const user = userEvent.setup();
    await renderPages([{ path: '/t', element: <ReportTemplatesPage /> }], '/t');
    await screen.findByText('暂无模板');
    await user.click(screen.getByRole('button', { name: '新增项目' }));
    await screen.findByText('请先选择模板');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('请先选择左侧模板')).toBeInTheDocument();
  });
});
