import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { CustomFeeItemsPage } from './CustomFeeItemsPage';

const LIST = 'finance/erp/fin/userItem/getFinList';
const SAVE = 'finance/erp/fin/userItem/saveFinItemName';
const DELETE = 'finance/erp/fin/userItem/deleteFinItem';

const rows = [
  { id: '3', name: 'Freight', createdate: '2025-03-01T08:30:00.000Z', isused: true },
  { id: '2', name: '海运空运分摊费', createdate: '2025-02-11 10:00:00', isused: false },
];

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', LIST, json({ rows, total: 12 }));
});
afterEach(() => {
  clearTokens();
  vi.restoreAllMocks();
});

async function openPage() {
  await renderPages([{ path: '/profit/custom-fee-items', element: <CustomFeeItemsPage /> }], '/profit/custom-fee-items');
  await screen.findByText('Freight');
}
const lists = () => service.callsTo('POST', LIST).map((c) => c.body);

describe('custom fee items page', { timeout: 20_000 }, () => {
  it('shows a page of ten with the total, filters that page only, and reads the next page on demand', async () => {
    await openPage();
    expect(lists()).toEqual([{ page: 1, size: 10 }]);
    expect(screen.getByText('共 12 条')).toBeInTheDocument();
    expect(screen.getByText('2025-03-01 08:30:00')).toBeInTheDocument();
    expect(screen.getByText('已引用')).toBeInTheDocument();
    expect(screen.getByText('未使用')).toBeInTheDocument();

    await userEvent.type(screen.getByRole('searchbox', { name: '按名称搜索' }), 'frei');
    expect(screen.getByText('Freight')).toBeInTheDocument();
    expect(screen.queryByText('海运空运分摊费')).toBeNull();
    expect(lists()).toHaveLength(1);

    await userEvent.click(screen.getByRole('button', { name: '下一页' }));
    await waitFor(() => expect(lists().at(-1)).toEqual({ page: 2, size: 10 }));
  });

  it('adds with id null and a trimmed name of at most ten characters, and keeps blank names unsaved', async () => {
    await openPage();
    await userEvent.click(screen.getByRole('button', { name: '新增费用项' }));
    const dialog = await screen.findByRole('dialog', { name: '新增费用项' });
    const field = within(dialog).getByLabelText('名称');
    const save = within(dialog).getByRole('button', { name: '保存' });
    await userEvent.type(field, '   ');
    expect(save).toBeDisabled();
    await userEvent.clear(field);
    await userEvent.type(field, '一二三四五六七八九十一');
    expect(field).toHaveValue('一二三四五六七八九十');

    service.on('POST', SAVE, json({ id: '9' }));
    await userEvent.click(save);
    expect(await screen.findByText('已新增')).toBeInTheDocument();
    expect(service.callsTo('POST', SAVE)[0]?.body).toEqual({ id: null, name: '一二三四五六七八九十' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(() => expect(lists()).toHaveLength(2));
  });

  it('renames with the item id and keeps the dialog open when the service refuses', async () => {
    await openPage();
    const row = screen.getByText('Freight').closest('tr')!;
    await userEvent.click(within(row as HTMLElement).getByRole('button', { name: '重命名' }));
    const dialog = await screen.findByRole('dialog', { name: '重命名费用项' });
    const field = within(dialog).getByLabelText('名称');
    expect(field).toHaveValue('Freight');
    service.on('POST', SAVE, json({ message: '不可与系统字段重名：采购成本' }, 400), json({ id: '3' }));
    await userEvent.clear(field);
    await userEvent.type(field, ' 采购成本 ');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('保存失败')).toBeInTheDocument();
    expect(screen.getByText('不可与系统字段重名：采购成本')).toBeInTheDocument();
    expect(service.callsTo('POST', SAVE)[0]?.body).toEqual({ id: '3', name: '采购成本' });
    expect(screen.getByRole('dialog', { name: '重命名费用项' })).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('已更新')).toBeInTheDocument();
  });

  it.each([
    { name: 'declined: nothing is sent', confirmed: false, answer: null, notice: null },
    { name: 'refused: the service message under 删除失败', confirmed: true, answer: json({ message: '费用项「Freight」已被利润公式引用，不能删除' }, 409), notice: '删除失败' },
    { name: 'done', confirmed: true, answer: new Response(null, { status: 204 }), notice: '已删除' },
  ])('delete asks first — $name', async ({ confirmed, answer, notice }) => {
    const ask = vi.spyOn(window, 'confirm').mockReturnValue(confirmed);
    if (answer) service.on('POST', DELETE, answer);
    await openPage();
    const row = screen.getByText('Freight').closest('tr')!;
    await userEvent.click(within(row as HTMLElement).getByRole('button', { name: '删除' }));
    expect(ask).toHaveBeenCalledWith('确定删除费用项「Freight」?');
    if (!notice) return void expect(service.callsTo('POST', DELETE)).toHaveLength(0);
    expect(await screen.findByText(notice)).toBeInTheDocument();
    expect(service.callsTo('POST', DELETE)[0]?.body).toEqual({ id: '3' });
    if (notice === '删除失败') expect(screen.getByText('费用项「Freight」已被利润公式引用，不能删除')).toBeInTheDocument();
  });

  it('reports a failed load as a notice and keeps the rows on screen', async () => {
    await openPage();
    service.on('POST', LIST, json({ message: '服务暂不可用' }, 503));
    await userEvent.click(screen.getByRole('button', { name: '下一页' }));
    expect(await screen.findByText('加载失败')).toBeInTheDocument();
    expect(screen.getByText('服务暂不可用')).toBeInTheDocument();
    expect(screen.getByText('Freight')).toBeInTheDocument();
  });
});
