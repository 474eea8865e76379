import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { AuxiliaryItemsPage } from './AuxiliaryItemsPage';
import { AuxiliaryTypesPage } from './AuxiliaryTypesPage';

const TYPES = 'finance/accounting/auxiliary-types';
const ITEMS = 'finance/accounting/auxiliary-items';
const type = (n: number) => ({ typeId: n, id: String(n), typeName: `类别${n}`, name: `类别${n}`, typeCode: `T${String(n).padStart(2, '0')}` });
const xlsx = () => new Response(new Blob(['xlsx']), { headers: { 'Content-Type': 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' } });

let service: FakeFetch;
let downloads: string[];
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  vi.spyOn(window, 'confirm').mockReturnValue(true);
  Object.assign(URL, { createObjectURL: vi.fn(() => 'blob:file'), revokeObjectURL: vi.fn() });
  downloads = [];
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
    downloads.push(this.download);
  });
});
afterEach(() => {
  toast.dismiss();
  clearTokens();
  vi.restoreAllMocks();
});

const listCalls = (path: string) => service.callsTo('GET', `${path}/list`).map((c) => Object.fromEntries(new URL(c.url).searchParams));

describe('auxiliary types page', { timeout: 20_000 }, () => {
  const render = async () => {
    await renderPages([{ path: '/accounting/auxiliary/types', element: <AuxiliaryTypesPage /> }], '/accounting/auxiliary/types');
  };

  it('shows 25 types ten at a time from one answer, and each letter typed in a filter asks again from page 1', async () => {
    service.on('GET', `${TYPES}/list`, json(Array.from({ length: 25 }, (_, i) => type(i + 1))));
    await render();
    const table = await screen.findByRole('table', { name: '辅助核算类别列表' });
    await within(table).findByText('类别1');
    expect(within(table).getAllByRole('row')).toHaveLength(11);
    await userEvent.click(screen.getByRole('button', { name: '第 3 页' }));
    await within(table).findByText('类别21');
    expect(within(table).getAllByRole('row')).toHaveLength(6);

    service.on('GET', `${TYPES}/list`, json([type(7)]));
    await userEvent.type(screen.getByPlaceholderText('请输入类型名称'), 'abc');
    await waitFor(() => expect(listCalls(TYPES)).toHaveLength(4));
    expect(listCalls(TYPES).slice(1).map((q) => q.typeName)).toEqual(['a', 'ab', 'abc']);
    expect(listCalls(TYPES)[3]).toMatchObject({ pageNum: '1', pageSize: '1000' });
    await within(table).findByText('类别7');
    expect(within(table).getAllByRole('row')).toHaveLength(2);
  });

  it('warns about a blank name before a blank code and sends nothing, then saves trimmed texts', async () => {
    service.on('GET', `${TYPES}/list`, json([]));
    service.on('POST', TYPES, json({ typeId: 1 }, 201));
    await render();
    await screen.findByText('暂无辅助核算类别');
    await userEvent.click(screen.getByRole('button', { name: '新增类别' }));
    const dialog = await screen.findByRole('dialog', { name: '添加辅助核算类别' });
    await userEvent.click(within(dialog).getByRole('button', { name: '确定' }));
    expect(await screen.findByText('类型名称不能为空：部门、员工、客户等')).toBeInTheDocument();
    await userEvent.type(within(dialog).getByLabelText(/类型名称/), ' 部门 ');
    await userEvent.click(within(dialog).getByRole('button', { name: '确定' }));
    expect(await screen.findByText('类型编码不能为空：DEPT、EMP、CUST 等')).toBeInTheDocument();
    expect(service.callsTo('POST', TYPES)).toHaveLength(0);
    await userEvent.type(within(dialog).getByLabelText(/类型编码/), 'DEPT ');
    await userEvent.click(within(dialog).getByRole('button', { name: '确定' }));
    await waitFor(() => expect(service.callsTo('POST', TYPES)).toHaveLength(1));
    expect(service.callsTo('POST', TYPES)[0].body).toEqual({ typeId: null, typeName: '部门', typeCode: 'DEPT' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('a refused delete keeps the row and shows the service reason under the failure title', async () => {
    service.on('GET', `${TYPES}/list`, json([type(3)]));
    service.on('DELETE', `${TYPES}/3`, json({ message: '辅助核算类别 T03 已被 2 条凭证分录使用，不能删除' }, 409));
    await render();
    const row = (await screen.findByText('类别3')).closest('tr')!;
    await userEvent.click(within(row).getByRole('button', { name: '删除' }));
    // The items go with the category, and the question says so.
    expect(window.confirm).toHaveBeenCalledWith('是否确认删除辅助核算类别编号为"3"的数据项？该类别下的辅助核算项目将一并删除。');
    expect(await screen.findByText('删除失败')).toBeInTheDocument();
    expect(screen.getByText('辅助核算类别 T03 已被 2 条凭证分录使用，不能删除')).toBeInTheDocument();
    expect(screen.getByText('类别3')).toBeInTheDocument();
  });

  it('exports the filters under the Chinese file name, also in English', async () => {
    service.on('GET', `${TYPES}/list`, json([type(1)]));
    service.on('POST', `${TYPES}/export`, xlsx());
    await renderPages([{ path: '/accounting/auxiliary/types', element: <AuxiliaryTypesPage /> }], '/accounting/auxiliary/types', { language: 'en-US' });
    await screen.findByText('类别1');
    await userEvent.type(screen.getByPlaceholderText('Enter category code'), 'T0');
    await userEvent.click(screen.getByRole('button', { name: 'Export' }));
    await waitFor(() => expect(downloads).toHaveLength(1));
    expect(downloads[0]).toMatch(/^辅助核算类别_\d+\.xlsx$/);
    expect(service.callsTo('POST', `${TYPES}/export`)[0].body).toEqual({ typeCode: 'T0' });
  });
});

describe('auxiliary items page', { timeout: 20_000 }, () => {
  const render = async () => {
    await renderPages([{ path: '/accounting/auxiliary/items', element: <AuxiliaryItemsPage /> }], '/accounting/auxiliary/items');
    await screen.findByText('请先选择辅助核算类别以查看其下项目');
  };
  const chooseType = async (name: string) => {
    await userEvent.click(screen.getAllByRole('combobox', { name: '辅助核算类别' })[0]);
    const listbox = await screen.findByRole('listbox');
    await userEvent.click(within(listbox).getByText(name));
  };

  it('asks for nothing and keeps New Item off until a type is chosen; export then warns and downloads nothing', async () => {
    service.on('GET', `${TYPES}/list`, json([type(1), type(2)]));
    await render();
    expect(screen.getByRole('button', { name: '新增项目' })).toBeDisabled();
    expect(service.callsTo('GET', `${ITEMS}/list`)).toHaveLength(0);
    await userEvent.click(screen.getByRole('button', { name: '导出' }));
    expect(await screen.findByText('请先选择辅助核算类别')).toBeInTheDocument();
    expect(service.callsTo('POST', `${ITEMS}/export`)).toHaveLength(0);
  });

  it('lists the chosen type by pages and starts a new item in it, sending no date when none is given', async () => {
    service.on('GET', `${TYPES}/list`, json([type(1), type(2)]));
    service.on('GET', `${ITEMS}/list`, json({ rows: [{ itemId: 21, typeId: 2, itemCode: 'D01', itemName: '财务部', status: 1, createdTime: '2031-02-14' }, { itemId: 22, typeId: 2, itemCode: 'D02', itemName: '旧部门', status: 0 }], total: 12 }));
    service.on('POST', ITEMS, json({ itemId: 23 }, 201));
    await render();
    await chooseType('类别2');
    const table = await screen.findByRole('table', { name: '辅助核算项目列表' });
    const enabled = (await within(table).findByText('财务部')).closest('tr')!;
    expect(within(enabled).getByText('启用')).toBeInTheDocument();
    expect(enabled).toHaveTextContent('2031-02-14');
    expect(within(within(table).getByText('旧部门').closest('tr')!).getByText('停用')).toBeInTheDocument();
    expect(listCalls(ITEMS)[0]).toEqual({ typeId: '2', pageNum: '1', pageSize: '10' });

    await userEvent.click(screen.getByRole('button', { name: '第 2 页' }));
    await waitFor(() => expect(listCalls(ITEMS).at(-1)).toMatchObject({ pageNum: '2' }));
    await userEvent.selectOptions(screen.getByLabelText('状态'), '0');
    await waitFor(() => expect(listCalls(ITEMS).at(-1)).toEqual({ typeId: '2', pageNum: '1', pageSize: '10', status: '0' }));

    await userEvent.click(screen.getByRole('button', { name: '新增项目' }));
    const dialog = await screen.findByRole('dialog', { name: '添加辅助核算项目' });
    expect(within(dialog).getByRole('combobox', { name: /辅助核算类别/ })).toHaveValue('类别2');
    await userEvent.type(within(dialog).getByLabelText(/项目编码/), 'D03');
    await userEvent.type(within(dialog).getByLabelText(/项目名称/), '采购部');
    await userEvent.click(within(dialog).getByRole('button', { name: '确定' }));
    await waitFor(() => expect(service.callsTo('POST', ITEMS)).toHaveLength(1));
    expect(service.callsTo('POST', ITEMS)[0].body).toEqual({ itemId: null, typeId: '2', itemCode: 'D03', itemName: '采购部', status: 1 });
  });
});
