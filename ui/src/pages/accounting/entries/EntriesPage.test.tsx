import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { EntriesPage } from './EntriesPage';

const ENTRIES = 'finance/accounting/entries';
const rows = [
  { entryId: '501', voucherId: '88', voucherLabel: '转-002', entryNo: 1, subjectId: '12', subjectName: '工商银行', debitAmount: 1200.5, creditAmount: 0, summary: '收到货款', auxiliaryType: 3, auxiliaryId: 31, createdTime: '2031-01-05T08:00:00.000Z' },
  { entryId: '502', voucherId: '88', entryNo: 2, subjectId: '77', subjectName: null, debitAmount: 0, creditAmount: 1200.5, summary: '销售收入', auxiliaryType: null, auxiliaryId: null, createdTime: '2031-01-05T08:00:00.000Z' },
];

let service: FakeFetch;
let downloads: string[];
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', `${ENTRIES}/list`, json({ rows, total: 2 }));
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

const render = async () => {
  await renderPages([{ path: '/accounting/entries', element: <EntriesPage /> }], '/accounting/entries');
  await screen.findByText('收到货款');
};
const listQueries = () => service.callsTo('GET', `${ENTRIES}/list`).map((c) => Object.fromEntries(new URL(c.url).searchParams));

describe('voucher entries page', { timeout: 20_000 }, () => {
  it('draws amounts as money and a subject without a name by its identifier', async () => {
    await render();
    const first = screen.getByText('收到货款').closest('tr')!;
    expect(first).toHaveTextContent('1,200.50');
    expect(first).toHaveTextContent('工商银行');
    const second = screen.getByText('销售收入').closest('tr')!;
    expect(within(second).getByText('77')).toBeInTheDocument();
    // A line whose voucher came with its number shows the number; one without falls back to the id.
    expect(within(first).getByText('转-002')).toHaveAttribute('title', '88');
    expect(first).not.toHaveTextContent(/\b88\b/);
    expect(within(second).getByText('88')).toBeInTheDocument();
    expect(listQueries()[0]).toEqual({ pageNum: '1', pageSize: '10' });
  });

  it('typing a filter asks nothing; Search applies it; export sends only voucher, entry number and summary', async () => {
    service.on('POST', `${ENTRIES}/export`, new Response(new Blob(['xlsx']), { headers: { 'Content-Type': 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' } }));
    await render();
    await userEvent.type(screen.getByPlaceholderText('请输入关联的凭证ID'), '88');
    await userEvent.type(screen.getByLabelText('借方金额'), '1200.5');
    await userEvent.type(screen.getByPlaceholderText('请输入摘要说明'), '货款');
    expect(listQueries()).toHaveLength(1);
    await userEvent.click(screen.getByRole('button', { name: '搜索' }));
    await waitFor(() => expect(listQueries()).toHaveLength(2));
    expect(listQueries()[1]).toEqual({ pageNum: '1', pageSize: '10', voucherId: '88', debitAmount: '1200.5', summary: '货款' });
    await userEvent.click(screen.getByRole('button', { name: '导出' }));
    await waitFor(() => expect(downloads).toHaveLength(1));
    expect(downloads[0]).toMatch(/^entries_\d+\.xlsx$/);
    expect(service.callsTo('POST', `${ENTRIES}/export`)[0].body).toEqual({ voucherId: '88', summary: '货款' });
  });

  it('a new entry needs its voucher and number; empty amounts go as 0 and a refusal keeps the dialog open', async () => {
    service.on('POST', ENTRIES, json({ message: '凭证 记-003 待审核，改动后必须仍是完整且平衡的凭证：借贷不平衡' }, 409), json({ entryId: '503' }, 201));
    await render();
    await userEvent.click(screen.getByRole('button', { name: '新增' }));
    const dialog = await screen.findByRole('dialog', { name: '添加凭证分录明细' });
    await userEvent.click(within(dialog).getByRole('button', { name: '确 定' }));
    expect(await screen.findByText('关联的凭证ID不能为空')).toBeInTheDocument();
    await userEvent.type(within(dialog).getByLabelText(/关联的凭证ID/), '88');
    await userEvent.click(within(dialog).getByRole('button', { name: '确 定' }));
    expect(await screen.findByText('分录序号不能为空')).toBeInTheDocument();
    expect(service.callsTo('POST', ENTRIES)).toHaveLength(0);

    await userEvent.type(within(dialog).getByLabelText(/分录序号/), '3');
    await userEvent.type(within(dialog).getByLabelText('摘要说明'), '补记');
    await userEvent.click(within(dialog).getByRole('button', { name: '确 定' }));
    expect(await screen.findByText('凭证 记-003 待审核，改动后必须仍是完整且平衡的凭证：借贷不平衡')).toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: '添加凭证分录明细' })).toBeInTheDocument();
    expect(service.callsTo('POST', ENTRIES)[0].body).toEqual({
      entryId: null, voucherId: '88', entryNo: 3, subjectId: null, debitAmount: 0, creditAmount: 0, summary: '补记', auxiliaryType: null, auxiliaryId: null,
    });
    await userEvent.click(within(dialog).getByRole('button', { name: '确 定' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(await screen.findByText('新增成功')).toBeInTheDocument();
    await waitFor(() => expect(listQueries().length).toBeGreaterThanOrEqual(2));
  });

  it('edits an entry from its detail and sends its tag back', async () => {
    service.on('GET', `${ENTRIES}/501`, json(rows[0]));
    service.on('PUT', ENTRIES, json(rows[0]));
    await render();
    await userEvent.click(within(screen.getByText('收到货款').closest('tr')!).getByRole('button', { name: '修改' }));
    const dialog = await screen.findByRole('dialog', { name: '修改凭证分录明细' });
    expect(within(dialog).getByLabelText(/借方金额/)).toHaveValue(1200.5);
    await userEvent.click(within(dialog).getByRole('button', { name: '确 定' }));
    await waitFor(() => expect(service.callsTo('PUT', ENTRIES)).toHaveLength(1));
    expect(service.callsTo('PUT', ENTRIES)[0].body).toMatchObject({ entryId: '501', voucherId: '88', entryNo: 1, subjectId: '12', debitAmount: 1200.5, auxiliaryType: '3', auxiliaryId: '31', createdTime: '2031-01-05' });
  });
});
