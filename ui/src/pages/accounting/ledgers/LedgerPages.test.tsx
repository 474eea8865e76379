import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useLocation } from 'react-router';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { VoucherEditorPage } from '../vouchers/VoucherEditorPage';
import { DetailLedgerPage } from './DetailLedgerPage';
import { GeneralLedgerPage } from './GeneralLedgerPage';
import { SubjectBalancePage } from './SubjectBalancePage';
import { loadSubjectBalances } from './useSubjectBalance';

const GENERAL = 'finance/accounting/general-ledger/listInfo';
const DETAIL = 'finance/accounting/detail-ledger/listInfo';
const DETAIL_EXPORT = 'finance/accounting/detail-ledger/export';
const SUBJECTS = 'finance/accounting/subjects/list';
const PERIODS = 'finance/accounting/periods/list';
const ONE = 'finance/accounting/subject-balance/balance';
const MANY = 'finance/accounting/subject-balance/balances';

const generalRows = [
  { ledgerId: '5-203203', period: '203203', subjectId: '5', subjectName: '银行存款', beginBalance: 900, beginDirection: '借', debitTotal: 0, creditTotal: -50, endBalance: 950, endDirection: '借', createdTime: '2032-03-15T01:02:03Z' },
  // No id of its own, and a negative closing balance on the credit side.
  { period: '203203', subjectId: '6', subjectName: '应付账款', beginBalance: 0, beginDirection: '', debitTotal: 1200, creditTotal: 0, endBalance: -1200, endDirection: '贷', createdTime: null },
];
const detailRows = [
  { detailId: '31', voucherId: '9', voucherDate: '2032-03-15', voucherType: '记', voucherNo: '001', summary: '红字冲销', debitAmount: 0, creditAmount: -50, balance: 950, balanceDirection: '借', createdTime: '2032-03-15T01:02:03Z' },
];

/** Shows where the tab went, and with what, in place of a page the test does not render. */
function Where() {
  const location = useLocation();
  return <pre data-testid="where">{JSON.stringify({ path: location.pathname + location.search, state: location.state })}</pre>;
}
const where = () => JSON.parse(screen.getByTestId('where').textContent ?? '{}');

const routes = (editor = <Where />) => [
  { path: '/accounting/ledger/general', element: <GeneralLedgerPage /> },
  { path: '/accounting/ledger/detail', element: <DetailLedgerPage /> },
  { path: '/accounting/vouchers/create', element: editor },
  { path: '/accounting/vouchers', element: <Where /> },
];

const tableAnswered = (name: string) => waitFor(() => expect(screen.getByRole('table', { name })).not.toHaveAttribute('aria-busy'));

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
});
afterEach(() => clearTokens());

describe('general and detail ledgers', { timeout: 20_000 }, () => {
  it('shows the general ledger as a book and prints it with 过次页 and 承前页 at each page break', async () => {
    const month = (rowKind: string, period: string, debitCents: number, creditCents: number, balanceCents: number, balanceSide = '贷') =>
      ({ rowKind, period, voucherDate: `${period.slice(0, 4)}-${period.slice(4)}-28`, summary: '', debitCents, creditCents, balanceCents, balanceSide });
    // A liability paid beyond what it owed: its balance shows positive, on the debit side.
    const rows = [month('OPENING', '203201', 0, 0, 50000)];
    for (let m = 1; m <= 12; m += 1) {
      const period = `2032${String(m).padStart(2, '0')}`;
      rows.push(month('MONTH_TOTAL', period, 10000, 0, 40000 - 10000 * m, m < 4 ? '贷' : m === 4 ? '平' : '借'));
      rows.push(month('YEAR_TOTAL', period, 10000 * m, 0, Math.abs(40000 - 10000 * m), m < 4 ? '贷' : m === 4 ? '平' : '借'));
    }
    const page = { fromPeriod: '203201', toPeriod: '203212', total: 1, rows: [{ subjectId: '7', subjectCode: '2221', subjectName: '应交税费', direction: 2, rows }] };
    service.on('POST', GENERAL, json({ rows: generalRows, total: 2 }));
    service.on('POST', 'finance/accounting/general-ledger/book', json(page));
    service.on('GET', PERIODS, json([{ periodId: 1, periodCode: '203201' }, { periodId: 2, periodCode: '203212' }]));
    // What is on paper is what the print copy holds while the dialog is open.
    let printed = '';
    const print = vi.spyOn(window, 'print').mockImplementation(() => {
      printed = screen.getByTestId('book-print').textContent ?? '';
    });
    await renderPages(routes(), '/accounting/ledger/general');
    await userEvent.click(screen.getByRole('radio', { name: '账簿' }));

    const book = await screen.findByRole('table', { name: '总分类账 2221' });
    const [, opening, january] = within(book).getAllByRole('row');
    expect(within(opening).getByText('期初余额')).toBeInTheDocument();
    expect(within(january).getByText('本月合计')).toBeInTheDocument();
    expect(within(book).getAllByText('本年累计')).toHaveLength(12);
    expect(within(book).getAllByText('借').length).toBeGreaterThan(0);
    expect(service.callsTo('POST', 'finance/accounting/general-ledger/book')[0].body).toEqual({ pageNum: 1, pageSize: 10 });

    await userEvent.click(screen.getByRole('button', { name: '打印账簿' }));
    await waitFor(() => expect(print).toHaveBeenCalled());
    print.mockRestore();
    // 25 rows on sheets of 22 lines: the first closes with 过次页, the second opens with 承前页.
    expect(printed).toContain('第 1 页 / 共 2 页');
    expect(printed.indexOf('过次页')).toBeLessThan(printed.indexOf('第 2 页 / 共 2 页'));
    expect(printed.indexOf('承前页')).toBeGreaterThan(printed.indexOf('第 2 页 / 共 2 页'));
    expect(screen.queryByTestId('book-print')).toBeNull();
  });

  it('shows the rows as sent: direction chips, a negative balance in parentheses, a row without an id', async () => {
    service.on('POST', GENERAL, json({ rows: generalRows, total: 2 }));
    await renderPages(routes(), '/accounting/ledger/general');
    await tableAnswered('总账');
    expect(service.callsTo('POST', GENERAL).map((call) => call.body)).toEqual([{ pageNum: 1, pageSize: 10 }]);

    const [, cash, payable] = within(screen.getByRole('table', { name: '总账' })).getAllByRole('row');
    expect(within(cash).getAllByText('借')).toHaveLength(2);
    expect(within(cash).getByText('(50.00)')).toBeInTheDocument();
    expect(within(payable).getByText('(1,200.00)')).toBeInTheDocument();
    expect(within(payable).getByText('贷')).toBeInTheDocument();
    expect(within(payable).getAllByText('—').length).toBeGreaterThanOrEqual(2);
  });

  it('shows a foreign-currency line with its original amount under the yuan, on its own side only', async () => {
    const usdRow = { ...detailRows[0], detailId: '40', summary: '收到美元货款', debitAmount: 111.94, creditAmount: 0, balance: 111.94, originalCurrency: 'USD', originalAmount: 15.79 };
    service.on('POST', DETAIL, json({ rows: [usdRow], total: 1 }));
    await renderPages(routes(), '/accounting/ledger/detail');
    await tableAnswered('明细账');
    const cells = within(screen.getByRole('row', { name: /收到美元货款/ })).getAllByRole('cell').map((c) => c.textContent);
    expect(cells.slice(3, 5)).toEqual(['111.94$15.79', '0.00']);
  });

  it('shows a subject kept in dollars with its dollars under the yuan in the general ledger', async () => {
    const usd = { ...generalRows[0], ledgerId: '7-203305', subjectId: '7', subjectName: '汇丰银行美元户', beginBalance: 0, debitTotal: 7250, creditTotal: 0, endBalance: 7250 };
    const dollars = { originalCurrency: 'USD', originalBeginBalance: 0, originalDebitTotal: 1000, originalCreditTotal: 0, originalEndBalance: 1000 };
    service.on('POST', GENERAL, json({ rows: [{ ...usd, ...dollars }, generalRows[1]], total: 2 }));
    await renderPages(routes(), '/accounting/ledger/general');
    await tableAnswered('总账');
    const cells = within(screen.getByRole('row', { name: /汇丰银行美元户/ })).getAllByRole('cell').map((c) => c.textContent);
    expect(cells.slice(2, 7)).toEqual(['0.00$0.00', '借', '7,250.00$1,000.00', '0.00$0.00', '7,250.00$1,000.00']);
    expect(within(screen.getByRole('row', { name: /应付账款/ })).queryByText(/\$/)).toBeNull();
  });

  it('shows the failure and no rows when a search of the general ledger fails, even one whose rows were shown before', async () => {
    service.on('POST', GENERAL, json({ rows: generalRows, total: 2 }), json({ message: '账簿繁忙' }, 503));
    await renderPages(routes(), '/accounting/ledger/general');
    await tableAnswered('总账');
    expect(screen.getByRole('button', { name: '银行存款' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '搜索' }));
    expect(await screen.findByText('账簿繁忙')).toBeInTheDocument();
    expect(screen.getByText('暂无数据')).toBeInTheDocument();
    expect(screen.queryByText('第 1-2 条 / 共 2 条')).toBeNull();
  });


  it('filters the general ledger by one of the books\' periods, newest first, not by a typed month', async () => {
    service.on('GET', PERIODS, json([{ periodCode: '203202' }, { periodCode: '203203' }, { periodCode: '203201' }]));
    service.on('POST', GENERAL, json({ rows: generalRows, total: 2 }));
    await renderPages(routes(), '/accounting/ledger/general');
    await tableAnswered('总账');
    const period = screen.getByLabelText('会计期间');
    await waitFor(() => expect(within(period).getAllByRole('option').map((o) => o.textContent)).toEqual(['全部期间', '203203', '203202', '203201']));
    await userEvent.selectOptions(period, '203202');
    await userEvent.click(screen.getByRole('button', { name: '搜索' }));
    await waitFor(() => expect(service.callsTo('POST', GENERAL)).toHaveLength(2));
    expect(service.callsTo('POST', GENERAL)[1].body).toEqual({ pageNum: 1, pageSize: 10, period: '203202' });
  });

  it('drills from a general-ledger row to the detail ledger and on to its voucher, and back the same way', async () => {
    service.on('POST', GENERAL, json({ rows: generalRows, total: 25 }));
    service.on('POST', DETAIL, json({ rows: detailRows, total: 1 }));
    await renderPages(routes(), '/accounting/ledger/general');
    await tableAnswered('总账');
    await userEvent.click(screen.getByRole('button', { name: '下一页' }));
    await waitFor(() => expect(service.callsTo('POST', GENERAL)).toHaveLength(2));

    await userEvent.click(await screen.findByRole('button', { name: '银行存款' }));
    await tableAnswered('明细账');
    expect(service.callsTo('POST', DETAIL).map((call) => call.body)).toEqual([{ pageNum: 1, pageSize: 10, subjectId: '5', period: '203203' }]);
    expect(screen.getByRole('button', { name: '清除会计期间' }).parentElement).toHaveTextContent('203203');

    await userEvent.click(screen.getByRole('button', { name: '记-001' }));
    expect(where()).toMatchObject({ path: '/accounting/vouchers/create?voucherId=9', state: { readOnly: true, returnTo: { path: '/accounting/ledger/detail' } } });
  });

  it('a voucher opened from the detail ledger is read-only and goes back to the ledger as it was left', async () => {
    service.on('POST', GENERAL, json({ rows: generalRows, total: 25 }));
    service.on('POST', DETAIL, json({ rows: detailRows, total: 1 }));
    // Pending review, so editable when opened from the voucher list.
    service.on('GET', 'finance/accounting/vouchers/9', json({ voucherId: '9', voucherType: '记', voucherNo: '001', voucherDate: '2032-03-15', voucherStatus: 1, entries: [] }));
    await renderPages(routes(<VoucherEditorPage />), '/accounting/ledger/general');
    await tableAnswered('总账');
    await userEvent.click(screen.getByRole('button', { name: '第 2 页' }));
    await userEvent.click(await screen.findByRole('button', { name: '银行存款' }));
    await tableAnswered('明细账');
    await userEvent.click(screen.getByRole('button', { name: '记-001' }));

    expect(await screen.findByRole('status')).toHaveTextContent('待审核');
    expect(screen.queryByRole('button', { name: '保存' })).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: '返回' }));
    await tableAnswered('明细账');
    expect(service.callsTo('POST', DETAIL).at(-1)?.body).toEqual({ pageNum: 1, pageSize: 10, subjectId: '5', period: '203203' });

    await userEvent.click(screen.getByRole('button', { name: '返回总账' }));
    await tableAnswered('总账');
    expect(service.callsTo('POST', GENERAL).at(-1)?.body).toEqual({ pageNum: 2, pageSize: 10 });
  });

  it('exports the searched detail filter without its days', async () => {
    service.on('POST', DETAIL, json({ rows: detailRows, total: 1 }));
    service.on('POST', DETAIL_EXPORT, new Response(new Blob(['xlsx']), { headers: { 'Content-Type': 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' } }));
    Object.assign(URL, { createObjectURL: vi.fn(() => 'blob:detail'), revokeObjectURL: vi.fn() });
    await renderPages(routes(), '/accounting/ledger/detail');
    await tableAnswered('明细账');
    await userEvent.type(screen.getByLabelText('凭证日期'), '2032-03-15');
    await userEvent.type(screen.getByLabelText('摘要'), '冲销');
    await userEvent.click(screen.getByRole('button', { name: '搜索' }));
    await waitFor(() => expect(service.callsTo('POST', DETAIL)).toHaveLength(2));
    expect(service.callsTo('POST', DETAIL)[1].body).toEqual({ pageNum: 1, pageSize: 10, voucherDate: '2032-03-15', summary: '冲销' });
    // Typed but not searched: not part of the export.
    await userEvent.type(screen.getByLabelText('凭证编号'), '7');
    await userEvent.click(screen.getByRole('button', { name: '导出' }));
    await waitFor(() => expect(service.callsTo('POST', DETAIL_EXPORT)).toHaveLength(1));
    expect(service.callsTo('POST', DETAIL_EXPORT)[0].body).toEqual({ summary: '冲销' });
  });
});

describe('subject balances', { timeout: 20_000 }, () => {
  const chart = [
    { subjectId: '1', subjectCode: '1002', subjectName: '银行存款', parentCode: '0', direction: 1, status: 1 },
    { subjectId: '2', subjectCode: '100201', subjectName: '工行', parentCode: '1002', direction: 1, status: 1 },
    { subjectId: '3', subjectCode: '4001', subjectName: '实收资本', parentCode: '0', direction: 2, status: 1 },
    { subjectId: '4', subjectCode: '1003', subjectName: '停用', parentCode: '0', direction: 1, status: 0 },
  ];
  const periods = { rows: [{ periodId: '11', periodCode: '203201', isCurrent: 0 }, { periodId: '12', periodCode: '203202', isCurrent: 1 }] };
  const byType: Record<string, unknown> = {
    BEGIN_BALANCE: { balances: { 1002: 100, 100201: 100, 4001: 100 } },
    DEBIT_TOTAL: { data: { 1002: 50, 100201: 50 } },
    CREDIT_TOTAL: { 4001: 50 },
    END_BALANCE: { balances: { 1002: 150, 100201: 150, 4001: 150 } },
  };
  const answerMany = () => service.on('POST', MANY, (call) => json(byType[(call.body as { amountType: string }).amountType]));

  it('asks for all enabled codes of the current period, in four batches, and totals the top-level subjects', async () => {
    service.on('GET', SUBJECTS, json(chart));
    service.on('GET', PERIODS, json(periods));
    answerMany();
    await renderPages([{ path: '/accounting/subject-balance', element: <SubjectBalancePage /> }], '/accounting/subject-balance');
    await tableAnswered('科目余额表');
    const totals = await screen.findByRole('group', { name: '合计' });

    expect(service.callsTo('POST', MANY).map((call) => call.body)).toEqual(
      ['BEGIN_BALANCE', 'DEBIT_TOTAL', 'CREDIT_TOTAL', 'END_BALANCE'].map((amountType) => ({ startPeriod: '203202', subjectCodes: ['1002', '100201', '4001'], amountType })),
    );
    const [, bank, , capital] = within(screen.getByRole('table', { name: '科目余额表' })).getAllByRole('row');
    expect(within(bank).getAllByRole('cell').map((cell) => cell.textContent)).toEqual(['1002', '银行存款', '203202', '100.00', '0.00', '50.00', '0.00', '150.00', '0.00']);
    expect(within(capital).getAllByRole('cell').map((cell) => cell.textContent)).toEqual(['4001', '实收资本', '203202', '0.00', '100.00', '0.00', '50.00', '0.00', '150.00']);
    // 工行 is inside 银行存款: counted once, through its parent.
    expect(totals).toHaveTextContent('期初借方：100.00期初贷方：100.00本期借方：50.00本期贷方：50.00期末借方：150.00期末贷方：150.00');

    // A second search reuses the chart and periods it holds.
    await userEvent.click(screen.getByRole('button', { name: '搜索' }));
    await waitFor(() => expect(service.callsTo('POST', MANY)).toHaveLength(8));
    expect(service.callsTo('GET', SUBJECTS)).toHaveLength(1);
  });

  it('empties the table and drops the totals when one of the four answers of a search fails', async () => {
    service.on('GET', SUBJECTS, json(chart));
    service.on('GET', PERIODS, json(periods));
    let failDebits = false;
    service.on('POST', MANY, (call) => {
      const { amountType } = call.body as { amountType: string };
      return failDebits && amountType === 'DEBIT_TOTAL' ? json({ message: '余额计算失败' }, 500) : json(byType[amountType]);
    });
    await renderPages([{ path: '/accounting/subject-balance', element: <SubjectBalancePage /> }], '/accounting/subject-balance');
    await screen.findByRole('group', { name: '合计' });
    failDebits = true;
    await userEvent.click(screen.getByRole('button', { name: '搜索' }));
    expect(await screen.findByText('余额计算失败')).toBeInTheDocument();
    expect(screen.getByText('暂无数据')).toBeInTheDocument();
    expect(screen.queryByRole('group', { name: '合计' })).toBeNull();
  });

  it('asks one subject chosen by its code, in four single questions', async () => {
    service.on('GET', SUBJECTS, json({ data: chart }));
    service.on('GET', PERIODS, json(periods));
    service.on('GET', ONE, (call) => json(new URL(call.url).searchParams.get('amountType') === 'END_BALANCE' ? { balance: '150.00' } : 100));
    const load = await loadSubjectBalances({ subjectId: '4', periodId: '11' }, { current: null });

    expect(service.callsTo('GET', ONE).map((call) => Object.fromEntries(new URL(call.url).searchParams))).toEqual(
      ['BEGIN_BALANCE', 'DEBIT_TOTAL', 'CREDIT_TOTAL', 'END_BALANCE'].map((amountType) => ({ period: '203201', subjectCode: '1003', amountType })),
    );
    expect(service.callsTo('POST', MANY)).toHaveLength(0);
    expect(load.rows).toMatchObject([{ subjectCode: '1003', beginBalance: 10000, endBalance: 15000 }]);
  });

  it('asks nothing more without a period that has a code', async () => {
    service.on('GET', SUBJECTS, json(chart));
    service.on('GET', PERIODS, json([{ periodId: '11', isCurrent: 1 }]));
    expect(await loadSubjectBalances({ subjectId: null, periodId: null }, { current: null })).toEqual({ rows: [], totals: null });
    expect(service.calls.map((call) => call.path)).toEqual([SUBJECTS, PERIODS]);
  });
});
