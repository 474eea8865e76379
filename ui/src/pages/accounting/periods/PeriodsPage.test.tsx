import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { PeriodsPage } from './PeriodsPage';

const PERIODS = 'finance/accounting/periods';
const period = (month: number, periodStatus: number) => ({
  periodId: String(month),
  periodCode: `20240${month}`,
  periodName: `2024年${month}月`,
  startDate: `2024-0${month}-01`,
  endDate: `2024-0${month}-28`,
  periodStatus,
  isCurrent: month === 3 ? 1 : 0,
});

const CHECKLIST = 'finance/accounting/closing/checklist';
const checklist = (failing: boolean) => ({
  periodId: '2',
  periodCode: '202402',
  periodName: '2024年2月',
  startDate: '2024-02-01',
  endDate: '2024-02-28',
  failing: failing ? 2 : 0,
  unpostedVouchers: failing
    ? { ok: false, count: 1, statuses: [1], vouchers: [{ voucherId: '41', voucherLabel: '记-41', voucherStatus: 1 }] }
    : { ok: true, count: 0, statuses: [], vouchers: [] },
  settlements: { ok: true, count: 0, month: '2024-02' },
  rates: { ok: true, missing: [] },
  monthEnd: {
    ok: !failing,
    vouchers: [
      { kind: 'cost_of_goods', state: 'notNeeded', voucher: null },
      { kind: 'revaluation', state: failing ? 'unposted' : 'posted', voucher: { voucherId: '50', voucherLabel: '记-50', voucherStatus: failing ? 1 : 3 } },
      { kind: 'profit_and_loss', state: failing ? 'missing' : 'posted', voucher: failing ? null : { voucherId: '51', voucherLabel: '转-1', voucherStatus: 3 } },
    ],
  },
  funds: { ok: null, available: false },
});

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', `${PERIODS}/list`, json({ rows: [period(1, 3), period(2, 1), period(3, 1)] }));
  service.on('GET', CHECKLIST, json(checklist(false)));
  vi.spyOn(window, 'confirm').mockReturnValue(true);
});
afterEach(() => {
  toast.dismiss();
  clearTokens();
  vi.restoreAllMocks();
});

const render = async (language?: string) => {
  await renderPages([{ path: '/accounting/periods', element: <PeriodsPage /> }], '/accounting/periods', { language });
  await screen.findByRole('listitem', { name: '2024年1月' });
};
const card = (name: string) => screen.getByRole('listitem', { name });

describe('periods page', { timeout: 20_000 }, () => {
  it('marks only the card being closed busy: its delete waits, the others stay usable', async () => {
    const answer = deferred<Response>();
    service.on('GET', `${PERIODS}/closing`, () => answer.promise);
    await render();
    expect(within(card('2024年1月')).queryByRole('button', { name: '结账' })).toBeNull();
    await userEvent.click(within(card('2024年2月')).getByRole('button', { name: '结账' }));
    await waitFor(() => expect(window.confirm).toHaveBeenCalledWith('是否确认对期间「2024年2月」执行结账？'));
    expect(within(card('2024年2月')).getByRole('button', { name: '删除' })).toBeDisabled();
    expect(within(card('2024年3月')).getByRole('button', { name: '结账' })).toBeEnabled();
    expect(service.callsTo('GET', `${PERIODS}/closing`)[0].url).toContain('period=202402');

    answer.resolve(json({ message: '会计期间 2024年2月 还有 2 张凭证未过账' }, 409));
    await screen.findByText('结账失败');
    expect(screen.getByText('会计期间 2024年2月 还有 2 张凭证未过账')).toBeInTheDocument();
    await waitFor(() => expect(within(card('2024年2月')).getByRole('button', { name: '删除' })).toBeEnabled());
  });

  it('asks first when an item of the checklist fails, naming it, and sends nothing when the answer is no', async () => {
    service.on('GET', CHECKLIST, json(checklist(true)));
    service.on('GET', `${PERIODS}/closing`, new Response(null, { status: 204 }));
    vi.mocked(window.confirm).mockReturnValueOnce(false);
    await render();
    await userEvent.click(within(card('2024年2月')).getByRole('button', { name: '结账' }));
    await waitFor(() =>
      expect(window.confirm).toHaveBeenCalledWith(
        '期间「2024年2月」还有未通过的结账检查：\n- 本期还有 1 张凭证未过账：记-41\n- 未生成或未过账：期末调汇、结转损益\n仍要结账吗？',
      ),
    );
    expect(service.callsTo('GET', CHECKLIST)[0].url).toContain('periodId=2');
    await waitFor(() => expect(within(card('2024年2月')).getByRole('button', { name: '删除' })).toBeEnabled());
    expect(service.callsTo('GET', `${PERIODS}/closing`)).toHaveLength(0);

    // The month-end panel shows the same items, generates a voucher saying what it replaced, and closes from there.
    service.on('POST', 'finance/accounting/closing/revaluation', json({ voucherId: '52', voucherLabel: '记-52', replacedLabel: '记-50', subjects: [] }));
    await userEvent.click(within(card('2024年2月')).getByRole('button', { name: '月末结账' }));
    const panel = await screen.findByRole('dialog', { name: '2024年2月 月末结账' });
    const unposted = await within(panel).findByRole('listitem', { name: '未过账凭证' });
    expect(unposted).toHaveAttribute('data-verdict', 'failing');
    expect(within(panel).getByRole('listitem', { name: '汇率' })).toHaveAttribute('data-verdict', 'ok');
    expect(within(panel).getByRole('listitem', { name: '资金与账簿核对' })).toHaveAttribute('data-verdict', 'unavailable');
    const revaluation = within(panel).getByRole('listitem', { name: '期末调汇' });
    expect(revaluation).toHaveTextContent('未过账 记-50');
    service.on('GET', CHECKLIST, json(checklist(false)));
    await userEvent.click(within(revaluation).getByRole('button', { name: '重新生成' }));
    await screen.findByText('期末调汇：已生成凭证 记-52，替换了未过账的 记-50');
    expect(service.callsTo('POST', 'finance/accounting/closing/revaluation')[0].body).toEqual({ periodId: '2' });
    await waitFor(() => expect(within(panel).getByRole('listitem', { name: '未过账凭证' })).toHaveAttribute('data-verdict', 'ok'));
    await userEvent.click(within(panel).getByRole('button', { name: '结账' }));
    await screen.findByText('结账成功');
    expect(window.confirm).toHaveBeenLastCalledWith('是否确认对期间「2024年2月」执行结账？');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('generates the month\'s fund vouchers from the funds item and reads the comparison again', async () => {
    service.on('GET', 'finance/erp/fund-books/check', json({ disagreeing: 1, unbooked: 2 }), json({ disagreeing: 0, unbooked: 0 }));
    service.on('POST', 'finance/erp/fund-books/generate', json({ month: '2024-02', drafted: 2, replaced: 0, kept: 0, unbookable: 0, refused: [] }));
    await render();
    await userEvent.click(within(card('2024年2月')).getByRole('button', { name: '月末结账' }));
    const panel = await screen.findByRole('dialog', { name: '2024年2月 月末结账' });
    const funds = await within(panel).findByRole('listitem', { name: '资金与账簿核对' });
    await waitFor(() => expect(funds).toHaveAttribute('data-verdict', 'failing'));
    await userEvent.click(within(funds).getByRole('button', { name: '生成本月资金凭证' }));
    await screen.findByText('已生成 2 张资金凭证（其中替换未记账的 0 张），保留已审核或已记账的 0 张，0 张单据未能入账');
    expect(service.callsTo('POST', 'finance/erp/fund-books/generate')[0].body).toEqual({ month: '2024-02' });
    await waitFor(() => expect(within(panel).getByRole('listitem', { name: '资金与账簿核对' })).toHaveAttribute('data-verdict', 'ok'));
  });

  it('offers delete only where the service allows it: an open period that is not the current one', async () => {
    await render();
    expect(within(card('2024年1月')).queryByRole('button', { name: '删除' })).toBeNull();
    expect(within(card('2024年2月')).getByRole('button', { name: '删除' })).toBeEnabled();
    expect(within(card('2024年3月')).queryByRole('button', { name: '删除' })).toBeNull();
  });

  it.each([
    { language: 'zh-CN', button: '反结账', reason: '手动反结账' },
    { language: 'en-US', button: 'Reopen Period', reason: 'Manual reopen' },
  ])('reopens with the reason in $language', async ({ language, button, reason }) => {
    service.on('GET', `${PERIODS}/unclosing`, new Response(null, { status: 204 }));
    await render(language);
    await userEvent.click(within(card('2024年1月')).getByRole('button', { name: button }));
    await waitFor(() => expect(service.callsTo('GET', `${PERIODS}/unclosing`)).toHaveLength(1));
    const query = new URL(service.callsTo('GET', `${PERIODS}/unclosing`)[0].url).searchParams;
    expect([query.get('period'), query.get('reason')]).toEqual(['202401', reason]);
    await waitFor(() => expect(service.callsTo('GET', `${PERIODS}/list`).length).toBeGreaterThan(1));
  });

  it('refuses a year out of range without a call, initialises a good one and says when it was there already', async () => {
    service.on('GET', `${PERIODS}/initByYear`, json({ added: 12 }), json({ added: 0 }));
    await render();
    await userEvent.click(screen.getByRole('button', { name: '按年初始化' }));
    const dialog = screen.getByRole('dialog', { name: '按年初始化会计期间' });
    const year = within(dialog).getByRole('spinbutton');
    expect(year).toHaveValue(new Date().getFullYear());
    for (const typed of ['2101', '2024.5']) {
      await userEvent.clear(year);
      await userEvent.type(year, typed);
      await userEvent.click(within(dialog).getByRole('button', { name: '确定' }));
      await screen.findByText('请输入有效年份(2000-2100)');
      toast.dismiss();
    }
    expect(service.callsTo('GET', `${PERIODS}/initByYear`)).toHaveLength(0);
    await userEvent.clear(year);
    await userEvent.type(year, '2100');
    await userEvent.click(within(dialog).getByRole('button', { name: '确定' }));
    await screen.findByText('2100 年度期间初始化成功');
    expect(service.callsTo('GET', `${PERIODS}/initByYear`)[0].url).toContain('year=2100');

    await userEvent.click(screen.getByRole('button', { name: '按年初始化' }));
    const again = within(screen.getByRole('dialog', { name: '按年初始化会计期间' })).getByRole('spinbutton');
    await userEvent.clear(again);
    await userEvent.type(again, '2100');
    await userEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: '确定' }));
    await screen.findByText('2100 年度的期间都已存在，没有新增期间');
  });
});
