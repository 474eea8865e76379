import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { VoucherEditorPage } from './VoucherEditorPage';
import { VoucherListPage } from './VoucherListPage';

const LIST = 'finance/accounting/vouchers/list';
const APPROVE = 'finance/accounting/vouchers/approve';
const PASS = 'finance/accounting/vouchers/passVouchers';

const entry = (id: string, summary: string, debitAmount: number, creditAmount: number) => ({ entryId: id, entryNo: 1, summary, subjectName: '银行存款', debitAmount, creditAmount });
const vouchers = [
  {
    voucherId: '7',
    voucherType: '记',
    voucherNo: '001',
    voucherDate: '2024-03-05',
    voucherStatus: 1,
    preparerBy: '王会计',
    createdTime: '2024-03-05',
    entries: [entry('71', '收到货款', 300, 0), entry('72', '收到货款', 0, 200), entry('73', '手续费', 0, 100)],
  },
  { voucherId: '8', voucherType: '付', voucherNo: '002', voucherDate: '2024-03-06', voucherStatus: 7, entries: [] },
];

let service: FakeFetch;
let confirm: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
});
afterEach(() => {
  clearTokens();
});

/** The list, and the editor as a stand-in or (`withEditor`) the real one. */
async function openList({ withEditor = false } = {}) {
  const view = await renderPages(
    [
      { path: '/accounting/vouchers', element: <VoucherListPage /> },
      { path: '/accounting/vouchers/create', element: withEditor ? <VoucherEditorPage /> : <p>voucher editor</p> },
    ],
    '/accounting/vouchers',
  );
  await listAnswered();
  return view;
}

const listAnswered = () => waitFor(() => expect(screen.getByRole('table', { name: '凭证列表' })).not.toHaveAttribute('aria-busy'));

const voucherBoxes = () => screen.getAllByRole('checkbox', { name: '选择凭证' });
const listQueries = () => service.callsTo('GET', LIST).map((call) => Object.fromEntries(new URL(call.url).searchParams));

describe('voucher list', { timeout: 20_000 }, () => {
  it('draws a voucher once across its entry rows, and a voucher without entries as one row of dashes', async () => {
    service.on('GET', LIST, json({ rows: vouchers, total: 2 }));
    await openList();
    const table = screen.getByRole('table', { name: '凭证列表' });
    const [first, second] = within(table).getAllByRole('rowgroup').slice(1);

    expect(within(first).getAllByRole('row')).toHaveLength(3);
    expect(within(first).getAllByRole('checkbox')).toHaveLength(1);
    expect(within(first).getByRole('button', { name: '记-001' }).closest('td')).toHaveAttribute('rowspan', '3');
    expect(within(first).getAllByRole('cell', { name: '王会计' })).toHaveLength(1);
    expect(within(first).getAllByText(/^(300\.00|200\.00|100\.00)$/)).toHaveLength(3);

    expect(within(second).getAllByRole('row')).toHaveLength(1);
    expect(within(second).getByText('未知状态')).toBeInTheDocument();
    expect(within(second).getAllByText('—').length).toBeGreaterThanOrEqual(4);
    expect(screen.getByText('第 1-2 条 / 共 2 条')).toBeInTheDocument();
    expect(listQueries()).toEqual([{ pageNum: '1', pageSize: '10' }]);
  });

  it('reviews the selected vouchers in one request, then empties the selection and reloads the same page', async () => {
    service.on('GET', LIST, json({ rows: [...vouchers, { ...vouchers[1], voucherId: '9', voucherNo: '003' }], total: 3 }));
    service.on('POST', APPROVE, json({ count: 2 }));
    await openList();
    await userEvent.click(voucherBoxes()[0]);
    await userEvent.click(voucherBoxes()[2]);
    await userEvent.click(screen.getByRole('button', { name: '审核' }));

    expect(confirm).toHaveBeenCalledWith('确认审核选中的凭证吗？');
    expect(await screen.findByText('审核凭证成功')).toBeInTheDocument();
    expect(service.callsTo('POST', APPROVE).map((call) => call.body)).toEqual([['7', '9']]);
    await waitFor(() => expect(listQueries()).toHaveLength(2));
    await waitFor(() => expect(voucherBoxes().every((box) => !(box as HTMLInputElement).checked)).toBe(true));
  });

  it.each([
    { name: 'nothing selected', select: false, confirmed: true, answer: json({ count: 1 }), toast: '请选择要过账的凭证', sent: 0 },
    { name: 'the question declined', select: true, confirmed: false, answer: json({ count: 1 }), toast: null, sent: 0 },
    { name: 'the service refusing', select: true, confirmed: true, answer: json({ message: '以下凭证不能过账：记-001：待审核' }, 409), toast: '以下凭证不能过账：记-001：待审核', sent: 1 },
    // A success status alone is not success: the service must say it posted every voucher sent.
    { name: 'the service posting fewer than sent', select: true, confirmed: true, answer: json({ count: 0 }), toast: '选中 1 张凭证，服务只过账了 0 张，请核对列表', sent: 1 },
  ])('posting with $name reports no success and keeps the selection', async ({ select, confirmed, answer, toast, sent }) => {
    service.on('GET', LIST, json({ rows: vouchers, total: 2 }));
    service.on('POST', PASS, answer);
    confirm.mockReturnValue(confirmed);
    await openList();
    if (select) await userEvent.click(voucherBoxes()[0]);
    await userEvent.click(screen.getByRole('button', { name: '过账' }));

    if (toast) expect(await screen.findByText(toast)).toBeInTheDocument();
    expect(confirm).toHaveBeenCalledTimes(select ? 1 : 0);
    expect(service.callsTo('POST', PASS)).toHaveLength(sent);
    expect(screen.queryByText('过账凭证成功')).toBeNull();
    expect((voucherBoxes()[0] as HTMLInputElement).checked).toBe(select);
  });

  it('pages by voucher: 25 vouchers make 3 pages, and Next asks for page 2 with the searched filter', async () => {
    const secondPage = deferred<Response>();
    service.on('GET', LIST, json({ rows: vouchers, total: 25 }), () => secondPage.promise);
    await openList();
    const pager = screen.getByRole('navigation', { name: '分页' });
    expect(within(pager).getAllByRole('button', { name: /^第 \d 页$/ }).map((page) => page.textContent)).toEqual(['1', '2', '3']);
    expect(within(pager).getByRole('button', { name: '第 1 页' })).toHaveAttribute('aria-current', 'page');
    expect(within(pager).getByRole('button', { name: '上一页' })).toBeDisabled();

    await userEvent.type(screen.getByLabelText('凭证期间-起'), '2024-03');
    await userEvent.click(within(pager).getByRole('button', { name: '下一页' }));
    await waitFor(() => expect(listQueries()).toHaveLength(2));
    // The month was typed but not searched, so the next page is still of the list on screen.
    expect(listQueries()[1]).toEqual({ pageNum: '2', pageSize: '10' });
    // Until page 2 answers, page 1 stays on screen, marked as loading, rather than an empty table.
    expect(screen.getByRole('table', { name: '凭证列表' })).toHaveAttribute('aria-busy', 'true');
    expect(screen.getByRole('button', { name: '记-001' })).toBeInTheDocument();
    secondPage.resolve(json({ rows: [{ ...vouchers[1], voucherId: '30', voucherNo: '030' }], total: 25 }));
    expect(await screen.findByRole('button', { name: '付-030' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: '记-001' })).toBeNull();
  });

  it('hides the pager and shows the failure when the list cannot be loaded', async () => {
    service.on('GET', LIST, json({ message: '数据库繁忙' }, 503));
    await openList();
    expect(await screen.findByText('数据库繁忙')).toBeInTheDocument();
    expect(screen.getByText('暂无数据')).toBeInTheDocument();
    expect(screen.queryByRole('navigation', { name: '分页' })).toBeNull();
  });

  it('searches from page 1 with only the filters that are set, and the popover’s Cancel clears the months too', async () => {
    service.on('GET', LIST, json({ rows: vouchers, total: 25 }));
    await openList();
    await userEvent.click(screen.getByRole('button', { name: '下一页' }));
    await userEvent.type(screen.getByLabelText('凭证期间-起'), '2024-01');
    await userEvent.click(screen.getByRole('button', { name: '高级筛选' }));
    await userEvent.type(screen.getByLabelText('记录摘要'), '货款');
    await userEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: '搜索' }));
    await waitFor(() => expect(listQueries()).toHaveLength(3));
    expect(listQueries()[2]).toEqual({ pageNum: '1', pageSize: '10', summary: '货款', voucherDateStart: '2024-01' });
    expect(screen.getByRole('button', { name: '高级筛选' })).toHaveAttribute('data-active', 'true');

    await userEvent.click(screen.getByRole('button', { name: '高级筛选' }));
    await userEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: '取消' }));
    await waitFor(() => expect(listQueries()).toHaveLength(4));
    expect(listQueries()[3]).toEqual({ pageNum: '1', pageSize: '10' });
    expect(screen.getByLabelText('凭证期间-起')).toHaveValue('');
  });

  it('offers in the month calendars only the months between the first and last period', async () => {
    service.on('GET', LIST, json({ rows: vouchers, total: 2 }));
    service.on('GET', 'finance/accounting/periods/list', json([{ periodCode: '202403' }, { periodCode: '202311' }, { periodCode: '202405' }]));
    await openList();
    await waitFor(() => expect(service.callsTo('GET', 'finance/accounting/periods/list')).toHaveLength(1));
    const [startCalendar] = screen.getAllByRole('button', { name: '打开日历' });
    await userEvent.click(startCalendar);
    await userEvent.click(await screen.findByRole('button', { name: '上一年' }));
    const lastYear = screen.getByRole('grid', { name: '2023年' });
    expect(within(lastYear).getByRole('button', { name: '10月' })).toBeDisabled();
    expect(within(lastYear).getByRole('button', { name: '11月' })).toBeEnabled();
    await userEvent.click(screen.getByRole('button', { name: '下一年' }));
    const thisYear = screen.getByRole('grid', { name: '2024年' });
    expect(within(thisYear).getByRole('button', { name: '5月' })).toBeEnabled();
    expect(within(thisYear).getByRole('button', { name: '6月' })).toBeDisabled();
  });

  it('filters by status and marks a reversed voucher with the voucher that reversed it', async () => {
    service.on('GET', LIST, json({ rows: [{ ...vouchers[0], voucherStatus: 3, reversedById: '90', reversedByLabel: '记-020' }, { ...vouchers[1], voucherStatus: 3 }], total: 2 }));
    await openList();
    expect(screen.getAllByText('已红冲')).toHaveLength(1);
    expect(screen.getByTitle('已被 记-020 冲销')).toBeInTheDocument();
    await userEvent.selectOptions(screen.getByLabelText('状态'), '已过账');
    await userEvent.click(screen.getAllByRole('button', { name: '搜索' })[0]);
    await waitFor(() => expect(listQueries()).toHaveLength(2));
    expect(listQueries()[1]).toEqual({ pageNum: '1', pageSize: '10', voucherStatus: '3' });
  });

  it('exports the entries of the searched filter, narrowed by subject and summary only', async () => {
    service.on('GET', LIST, json({ rows: vouchers, total: 2 }));
    service.on('POST', 'finance/accounting/entries/export', new Response(new Blob(['xlsx']), { headers: { 'Content-Type': 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' } }));
    Object.assign(URL, { createObjectURL: vi.fn(() => 'blob:entries'), revokeObjectURL: vi.fn() });
    await openList();
    await userEvent.type(screen.getByLabelText('凭证期间-起'), '2024-01');
    await userEvent.click(screen.getByRole('button', { name: '高级筛选' }));
    await userEvent.type(screen.getByLabelText('凭证字号'), '12');
    await userEvent.type(screen.getByLabelText('记录摘要'), ' 货款 ');
    await userEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: '搜索' }));
    // Typed after the search and not searched: the rows shown, and so the export, are of 货款 alone.
    await userEvent.click(screen.getByRole('button', { name: '高级筛选' }));
    await userEvent.type(screen.getByLabelText('记录摘要'), '退款');
    await userEvent.keyboard('{Escape}');
    await userEvent.click(screen.getByRole('button', { name: '导出' }));
    await waitFor(() => expect(service.callsTo('POST', 'finance/accounting/entries/export')).toHaveLength(1));
    expect(service.callsTo('POST', 'finance/accounting/entries/export')[0].body).toEqual({ summary: '货款' });
  });

  it('opens the editor on a voucher from its number and its edit button', async () => {
    service.on('GET', LIST, json({ rows: [{ ...vouchers[0], voucherId: 'a b' }], total: 1 }));
    const { router } = await openList();
    await userEvent.click(screen.getByRole('button', { name: '编辑' }));
    expect(router.state.location).toMatchObject({ pathname: '/accounting/vouchers/create', search: '?voucherId=a%20b' });
  });

  it('opens the document a voucher was drafted from, and leaves a typed-in document number as text', async () => {
    service.on(
      'GET',
      LIST,
      json({
        rows: [
          { ...vouchers[0], originalDocNo: 'QK20261120049', source: { kind: 'payment', ref: 'QK20261120049', accountId: null, day: null } },
          { ...vouchers[1], originalDocNo: '手写单 12', source: null },
        ],
        total: 2,
      }),
    );
    const { router } = await renderPages(
      [
        { path: '/accounting/vouchers', element: <VoucherListPage /> },
        { path: '/funds/payment', element: <p>payment forms</p> },
      ],
      '/accounting/vouchers',
    );
    await listAnswered();
    expect(screen.queryByRole('button', { name: '手写单 12' })).toBeNull();
    expect(screen.getByText('手写单 12')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'QK20261120049' }));
    expect(router.state.location).toMatchObject({ pathname: '/funds/payment', state: { document: { kind: 'payment', ref: 'QK20261120049' } } });
    expect(await screen.findByText('payment forms')).toBeInTheDocument();
  });
});

describe('voucher list: answers and clicks out of order', { timeout: 20_000 }, () => {
  const monthFrom = () => screen.getByLabelText('凭证期间-起');
  const searchMonth = async (month: string) => {
    await userEvent.clear(monthFrom());
    await userEvent.type(monthFrom(), month);
    await userEvent.click(screen.getByRole('button', { name: '搜索' }));
  };

  it('shows the newest search even when an earlier search answers after it', async () => {
    const earlier = deferred<Response>();
    service.on('GET', LIST, (call) => {
      const month = new URL(call.url).searchParams.get('voucherDateStart');
      if (month === '2024-01') return earlier.promise;
      if (month === '2024-02') return json({ rows: [{ ...vouchers[1], voucherId: '22', voucherNo: '022' }], total: 1 });
      return json({ rows: vouchers, total: 2 });
    });
    await openList();
    await searchMonth('2024-01');
    await searchMonth('2024-02');
    expect(await screen.findByRole('button', { name: '付-022' })).toBeInTheDocument();

    // Nobody waits for the earlier search any more: its request was cancelled.
    expect(service.callsTo('GET', LIST)[1].init.signal?.aborted).toBe(true);
    earlier.resolve(json({ rows: [{ ...vouchers[1], voucherId: '11', voucherNo: '011' }], total: 1 }));
    await earlier.promise;
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.queryByRole('button', { name: '付-011' })).toBeNull();
    expect(screen.getByRole('button', { name: '付-022' })).toBeInTheDocument();
    expect(screen.getByText('第 1-1 条 / 共 1 条')).toBeInTheDocument();
  });

  it.each([
    { action: '审核', path: APPROVE, success: '审核凭证成功' },
    { action: '过账', path: PASS, success: '过账凭证成功' },
  ])('sends one $action for two clicks in one go, and holds both batch buttons until it is answered', async ({ action, path, success }) => {
    const answer = deferred<Response>();
    service.on('GET', LIST, json({ rows: vouchers, total: 2 }));
    service.on('POST', path, () => answer.promise);
    await openList();
    await userEvent.click(voucherBoxes()[0]);
    // Both clicks land before React has drawn anything in between, as a quick double click can.
    fireEvent.click(screen.getByRole('button', { name: action }));
    fireEvent.click(screen.getByRole('button', { name: action }));
    await waitFor(() => expect(screen.getByRole('button', { name: '审核' })).toBeDisabled());
    expect(service.callsTo('POST', path)).toHaveLength(1);
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: '过账' })).toBeDisabled();

    answer.resolve(json({ count: 1 }));
    expect(await screen.findByText(success)).toBeInTheDocument();
    await waitFor(() => expect(screen.getByRole('button', { name: action })).toBeEnabled());
    expect(service.callsTo('POST', path)).toHaveLength(1);
  });

  it('empties the selection on another page, so no batch acts on vouchers out of sight', async () => {
    service.on('GET', LIST, json({ rows: vouchers, total: 25 }));
    await openList();
    await userEvent.click(voucherBoxes()[0]);
    await userEvent.click(screen.getByRole('button', { name: '下一页' }));
    await listAnswered();
    expect(voucherBoxes()[0]).not.toBeChecked();
    await userEvent.click(screen.getByRole('button', { name: '上一页' }));
    await listAnswered();
    expect(voucherBoxes()[0]).not.toBeChecked();
    await userEvent.click(screen.getByRole('button', { name: '审核' }));
    expect(await screen.findByText('请选择要审核的凭证')).toBeInTheDocument();
  });

  it('comes back from the editor on the filter and page it was left on', async () => {
    service.on('GET', LIST, json({ rows: vouchers, total: 25 }));
    service.on('GET', 'finance/accounting/vouchers/7', json(vouchers[0]));
    await openList({ withEditor: true });
    await searchMonth('2024-01');
    await listAnswered();
    await userEvent.click(screen.getByRole('button', { name: '下一页' }));
    await listAnswered();

    await userEvent.click(screen.getAllByRole('button', { name: '编辑' })[0]);
    await userEvent.click(await screen.findByRole('button', { name: '返回列表' }));
    await listAnswered();
    expect(monthFrom()).toHaveValue('2024-01');
    expect(screen.getByRole('button', { name: '第 2 页' })).toHaveAttribute('aria-current', 'page');
    expect(listQueries().at(-1)).toEqual({ pageNum: '2', pageSize: '10', voucherDateStart: '2024-01' });
  });
});

describe('voucher list: reviewing, printing and the review rule', { timeout: 20_000 }, () => {
  const UNAPPROVE = 'finance/accounting/vouchers/unapprove';
  const SETTINGS = 'finance/accounting/vouchers/settings';

  it('keeps the status column pinned at the right edge, so a narrow window still shows it', async () => {
    service.on('GET', LIST, json({ rows: vouchers, total: 2 }));
    await openList();
    const table = screen.getByRole('table', { name: '凭证列表' });
    expect(within(table).getByRole('columnheader', { name: '状态' })).toHaveClass('sticky', 'right-0');
    expect(within(table).getByText('待审核').closest('td')).toHaveClass('sticky', 'right-0');
  });

  it('un-reviews the selected vouchers in one request', async () => {
    service.on('GET', LIST, json({ rows: vouchers, total: 2 }));
    service.on('POST', UNAPPROVE, json({ count: 1 }));
    await openList();
    await userEvent.click(screen.getByRole('button', { name: '取消审核' }));
    expect(service.callsTo('POST', UNAPPROVE)).toEqual([]);
    await userEvent.click(voucherBoxes()[0]);
    await userEvent.click(screen.getByRole('button', { name: '取消审核' }));
    expect(confirm).toHaveBeenCalledWith('确认取消审核选中的凭证吗？');
    await waitFor(() => expect(service.callsTo('POST', UNAPPROVE)).toHaveLength(1));
    expect(service.callsTo('POST', UNAPPROVE)[0].body).toEqual(['7']);
    expect(await screen.findByText('取消审核成功')).toBeInTheDocument();
  });

  it('prints the selected vouchers as vouchers: number, lines, total in capitals and who signed', async () => {
    const print = vi.spyOn(window, 'print').mockImplementation(() => undefined);
    const tax = { entryId: '74', entryNo: 4, summary: '进项税', subjectId: '30', subjectCode: '22210101', subjectName: '进项税额', debitAmount: 0, creditAmount: 0 };
    service.on('GET', LIST, json({ rows: [{ ...vouchers[0], auditorBy: '李主管', attachmentCount: 2, entries: [...vouchers[0].entries, tax] }, vouchers[1]], total: 2 }));
    // The leaf's parent is switched off now; the printed path still names it.
    service.on('GET', 'finance/accounting/subjects/list', json([
      { id: '10', name: '应交税费', subjectCode: '2221', parentCode: null, isLeaf: 0 },
      { id: '20', name: '应交增值税', subjectCode: '222101', parentCode: '2221', isLeaf: 0, status: 0 },
      { id: '30', name: '进项税额', subjectCode: '22210101', parentCode: '222101', isLeaf: 1 },
    ]));
    await openList();
    await userEvent.click(voucherBoxes()[0]);
    print.mockImplementationOnce(() => {
      expect(within(screen.getByTestId('printed-voucher')).getByText('进项税').closest('tr')).toHaveTextContent('22210101 应交税费/应交增值税/进项税额');
    });
    await userEvent.click(screen.getByRole('button', { name: '打印' }));
    await waitFor(() => expect(print).toHaveBeenCalledTimes(1));
    // The copy leaves once the dialog has closed; what was printed is what the dialog saw.
    expect(screen.queryByTestId('voucher-print')).toBeNull();
    print.mockImplementation(() => {
      const sheets = screen.getAllByTestId('printed-voucher');
      expect(sheets).toHaveLength(1);
      expect(sheets[0]).toHaveTextContent('记账凭证');
      expect(sheets[0]).toHaveTextContent('凭证号：记-001');
      expect(sheets[0]).toHaveTextContent('合计：叁佰元整');
      expect(sheets[0]).toHaveTextContent('附件 2 张');
      expect(sheets[0]).toHaveTextContent('制单：王会计');
      expect(sheets[0]).toHaveTextContent('审核：李主管');
    });
    await userEvent.click(screen.getByRole('button', { name: '打印' }));
    await waitFor(() => expect(print).toHaveBeenCalledTimes(2));
    // The chart is asked for once and then taken from the cache.
    expect(service.callsTo('GET', 'finance/accounting/subjects/list')).toHaveLength(1);
  });

  it('turns the rule that the preparer may not review on and off', async () => {
    service.on('GET', LIST, json({ rows: vouchers, total: 2 }));
    service.on('GET', SETTINGS, json({ separatePreparerReviewer: false }), json({ separatePreparerReviewer: true }));
    service.on('PUT', SETTINGS, json({ separatePreparerReviewer: true }));
    await openList();
    expect(service.callsTo('GET', SETTINGS)).toEqual([]);
    await userEvent.click(screen.getByRole('button', { name: '凭证设置' }));
    const rule = await screen.findByRole('checkbox', { name: '制单人与审核人不能为同一人' });
    await waitFor(() => expect(rule).toBeEnabled());
    expect(rule).not.toBeChecked();
    await userEvent.click(rule);
    await waitFor(() => expect(service.callsTo('PUT', SETTINGS)).toHaveLength(1));
    expect(service.callsTo('PUT', SETTINGS)[0].body).toEqual({ separatePreparerReviewer: true });
    await waitFor(() => expect(rule).toBeChecked());
  });
});
