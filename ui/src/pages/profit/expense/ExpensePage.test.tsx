import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { ExpensePage } from './ExpensePage';

const ITEMS = 'finance/erp/project/getProject';
const LIST = 'finance/erp/journal/list';
const DAY = 'finance/erp/journal/findDetailByCondition';
const SAVE = 'finance/erp/journal/save';
const CANCEL = 'finance/erp/journal/cancel';
const ADD_ITEM = 'finance/erp/project/saveProject';

const items = [
  { id: '1', name: '销售回款', issys: true },
  { id: '5', name: '办公费用', issys: false },
  { id: '6', name: '房租水电', issys: false },
];
const days = [
  { createtime: '2025-03-12', insum: '500.00', outsum: '30.00', balance: '1270.00' },
  { createtime: '2025-03-10', insum: 1000, outsum: 200, balance: 800 },
];
const entriesOf: Record<string, unknown[]> = {
  '2025-03-12': [
    { id: '11', createtime: '2025-03-12 10:00:00', name: '销售回款', number: 'SK2', sku: 'MUG', ftype: 'in', amount: '500.00', postdate: '2025-03-01' },
    { id: '12', createtime: '2025-03-12 11:00:00', name: '办公费用', number: '', ftype: 'out', amount: '30.00', remark: '墨盒' },
  ],
};

let service: FakeFetch;
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2025, 2, 18, 9, 30));
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', ITEMS, json(items));
  service.on('POST', LIST, json({ records: days, total: 2 }));
  service.on('POST', DAY, (call) => json(entriesOf[(call.body as { createdate: string }).createdate] ?? []));
});
afterEach(() => {
  clearTokens();
  vi.useRealTimers();
});

const listBodies = () => service.callsTo('POST', LIST).map((c) => c.body);
const dayLink = (day: string) => screen.getByRole('button', { name: new RegExp(day) });

async function openPage() {
  await renderPages([{ path: '/profit/expense', element: <ExpensePage /> }], '/profit/expense');
  await waitFor(() => expect(screen.getByRole('table', { name: '资金流水列表' })).toHaveTextContent('1,270.00'));
}

describe('expense page', { timeout: 20_000 }, () => {
  it('opens on this month so far and loads only when asked, always from page 1', async () => {
    await openPage();
    expect(listBodies()).toEqual([{ fromDate: '2025-03-01', toDate: '2025-03-18', currentpage: 1, pagesize: 20 }]);

    fireEvent.change(screen.getByRole('combobox', { name: '费用项' }), { target: { value: '5' } });
    fireEvent.change(screen.getByLabelText('开始日期'), { target: { value: '2025-02-01' } });
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: '  MUG ' } });
    expect(listBodies()).toHaveLength(1);

    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    const applied = { fromDate: '2025-02-01', toDate: '2025-03-18', project: '5', search: 'MUG', currentpage: 1, pagesize: 20 };
    await waitFor(() => expect(listBodies().at(-1)).toEqual(applied));
    fireEvent.keyDown(screen.getByRole('searchbox'), { key: 'Enter' });
    await waitFor(() => expect(listBodies()).toHaveLength(3));
    // Clearing the search field loads again without it.
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: '' } });
    await waitFor(() => expect(listBodies().at(-1)).toEqual({ ...applied, search: undefined }));
    expect(listBodies().at(-1)).not.toHaveProperty('search');
  });

  it('shows the banner with the service message when the list fails, and empties the table', async () => {
    service.on('POST', LIST, json({ message: '数据库忙' }, 500));
    await renderPages([{ path: '/profit/expense', element: <ExpensePage /> }], '/profit/expense');
    expect(await screen.findByRole('alert')).toHaveTextContent('数据库忙');
    expect(screen.getByText('没有找到相关数据哦！')).toBeInTheDocument();
  });

  it('opens one day under the filters of that moment and offers reversal only for manual entries', async () => {
    await openPage();
    await userEvent.click(dayLink('2025-03-12'));
    const panel = await screen.findByRole('region', { name: '2025-03-12 明细' });
    await within(panel).findByText('SK2');
    expect(service.callsTo('POST', DAY)[0]?.body).toEqual({ createdate: '2025-03-12' });
    expect(within(panel).getAllByRole('button', { name: '撤销' })).toHaveLength(1);
    expect(within(panel).getByText('+500.00')).toHaveClass('text-danger');
    expect(within(panel).getByText('-30.00')).toHaveClass('text-success');
    expect(dayLink('2025-03-12')).toHaveTextContent('收起');

    // Another item alone reads nothing and leaves the opened day as it was.
    fireEvent.change(screen.getByRole('combobox', { name: '费用项' }), { target: { value: '6' } });
    expect(service.callsTo('POST', DAY)).toHaveLength(1);
    expect(within(panel).getByText('SK2')).toBeInTheDocument();

    service.on('POST', CANCEL, new Response(null, { status: 204 }));
    const lists = listBodies().length;
    await userEvent.click(within(panel).getByRole('button', { name: '撤销' }));
    await waitFor(() => expect(service.callsTo('POST', CANCEL)[0]?.body).toEqual({ id: '12' }));
    expect(await screen.findByText('撤销成功')).toBeInTheDocument();
    await waitFor(() => expect(listBodies().length).toBeGreaterThan(lists));
    expect(listBodies().at(-1)).toMatchObject({ project: '6', currentpage: 1 });
    await waitFor(() => expect(screen.queryByRole('region', { name: '2025-03-12 明细' })).toBeNull());
  });

  it.each([
    { name: 'no item chosen', item: '', amount: '5', toast: '请选择一个具体的费用类型！' },
    { name: 'no amount', item: '1', amount: '', toast: '请输入金额！' },
    { name: 'a negative amount', item: '1', amount: '-5', toast: '请输入金额必须为正数！' },
  ])('refuses an entry with $name', async ({ item, amount, toast }) => {
    await openPage();
    await userEvent.click(screen.getByRole('button', { name: '记账' }));
    const dialog = await screen.findByRole('dialog', { name: '记账' });
    if (item) fireEvent.change(within(dialog).getByLabelText('收支项目'), { target: { value: item } });
    fireEvent.change(within(dialog).getByLabelText('金额'), { target: { value: amount } });
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    expect(await screen.findByText(toast)).toBeInTheDocument();
    expect(service.callsTo('POST', SAVE)).toHaveLength(0);
  });

  it('records zero on a built-in item without an account, and keeps the dialog on a refusal', async () => {
    await openPage();
    await userEvent.click(screen.getByRole('button', { name: '记账' }));
    const dialog = await screen.findByRole('dialog', { name: '记账' });
    expect(within(dialog).getByRole('option', { name: '销售回款' })).toBeInTheDocument();
    fireEvent.change(within(dialog).getByLabelText('收支项目'), { target: { value: '1' } });
    fireEvent.change(within(dialog).getByLabelText('金额'), { target: { value: '0' } });
    await userEvent.click(within(dialog).getByRole('radio', { name: '支出' }));

    service.on('POST', SAVE, json({ message: '没有默认账户' }, 400), json({ id: '99' }));
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    expect(await screen.findByText('没有默认账户')).toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: '记账' })).toBeInTheDocument();
    const lists = listBodies().length;
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: '记账' })).toBeNull());
    expect(service.callsTo('POST', SAVE).at(-1)?.body).toEqual({ ftype: 'out', projectid: '1', amount: '0', remark: '' });
    expect(await screen.findByText('操作成功！')).toBeInTheDocument();
    await waitFor(() => expect(listBodies().length).toBeGreaterThan(lists));
  });

  it('books a cost under a custom fee item on a SKU and store, and refuses one on nothing', async () => {
    service.on('POST', 'finance/erp/fin/userItem/getFinList', json({ rows: [{ id: 7, name: '头程运费' }], total: 1 }));
    service.on('GET', 'marketplaces/tree', json([{ platformType: 'amazon', shops: [{ id: '3', name: '美国店' }] }]));
    service.on('POST', SAVE, json({ id: '99' }));
    await openPage();
    await userEvent.click(screen.getByRole('button', { name: '记账' }));
    const dialog = await screen.findByRole('dialog', { name: '记账' });
    fireEvent.change(within(dialog).getByLabelText('收支项目'), { target: { value: '5' } });
    fireEvent.change(within(dialog).getByLabelText('金额'), { target: { value: '30' } });
    await userEvent.click(within(dialog).getByRole('radio', { name: '支出' }));
    expect(within(dialog).queryByLabelText('SKU')).toBeNull();
    await waitFor(() => expect(within(dialog).getByRole('option', { name: '头程运费' })).toBeInTheDocument());
    fireEvent.change(within(dialog).getByLabelText('自定义费用项'), { target: { value: '7' } });

    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    expect(await screen.findByText('自定义费用项须指明 SKU 或店铺')).toBeInTheDocument();
    expect(service.callsTo('POST', SAVE)).toHaveLength(0);

    await userEvent.type(within(dialog).getByLabelText('SKU'), ' MUG-1 ');
    await waitFor(() => expect(within(dialog).getByRole('option', { name: '美国店' })).toBeInTheDocument());
    fireEvent.change(within(dialog).getByLabelText('店铺'), { target: { value: '3' } });
    await userEvent.type(within(dialog).getByLabelText('费用所属日期'), '2025-02-28{Enter}');
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    await waitFor(() =>
      expect(service.callsTo('POST', SAVE).at(-1)?.body).toEqual({
        ftype: 'out', projectid: '5', amount: '30', remark: '', finItemId: '7', sku: 'MUG-1', storeId: '3', costDate: '2025-02-28',
      }),
    );
  });

  it('manages only the user’s own items: one unsaved row at a time, and a new one takes its id', async () => {
    await openPage();
    await userEvent.click(screen.getByRole('button', { name: '费用项管理' }));
    const drawer = await screen.findByRole('dialog', { name: '费用项管理' });
    await within(drawer).findByText('办公费用');
    expect(within(drawer).queryByText('销售回款')).toBeNull();

    await userEvent.click(within(drawer).getByRole('button', { name: '添加费用类型' }));
    await userEvent.click(within(drawer).getByRole('button', { name: '添加费用类型' }));
    expect(await screen.findByText('存在未保存的记录！')).toBeInTheDocument();
    expect(within(drawer).getAllByRole('textbox', { name: '费用名称' })).toHaveLength(1);

    await userEvent.click(within(drawer).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('请输入费用项')).toBeInTheDocument();
    service.on('POST', ADD_ITEM, json({ id: '7' }, 201));
    const reads = service.callsTo('GET', ITEMS).length;
    await userEvent.type(within(drawer).getByRole('textbox', { name: '费用名称' }), '  快递费 ');
    await userEvent.click(within(drawer).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('添加成功')).toBeInTheDocument();
    expect(service.callsTo('POST', ADD_ITEM)[0]?.body).toEqual({ name: '快递费' });
    expect(within(drawer).getByText('快递费')).toBeInTheDocument();
    await waitFor(() => expect(service.callsTo('GET', ITEMS).length).toBeGreaterThan(reads));
  });
});
