import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, text, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { AlibabaReconPage } from './AlibabaReconPage';

const BASE = 'finance/erp/purchaseAlibabaSettlement';
const bill = (id: number, postdate: string) => ({
  id,
  postdate,
  alibabaAccount: 'buyer',
  amount: '100.00',
  quantity: 1,
  paydate: '2027-01-15',
  loaddate: '2026-12-11 09:00:00',
});
const orders = { records: [{ id: 1, orderid: '123', remark: '没有对应的采购单', payamount: '10.00' }], total: 1 };

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', `${BASE}/list`, (call) =>
    json((call.body as { fromDate?: string }).fromDate ? [bill(9, '2026-10-31')] : [bill(7, '2026-12-10'), bill(8, '2026-11-30')]),
  );
  service.on('POST', `${BASE}/orderList`, json(orders));
  service.on('POST', `${BASE}/payList`, json({ rows: [], total: 0 }));
  service.on('POST', `${BASE}/orderReturnList`, json({ data: [] }));
  service.on('POST', `${BASE}/returnPayList`, json({ data: [] }));
  service.on('POST', `${BASE}/paymentList`, json({ records: [{ number: 'PO1', paystatus: 1, payprice: -35, name: '王磊' }], total: 1, totalpayprice: '-35.00' }));
  service.on('POST', `${BASE}/delete`, new Response(null, { status: 204 }));
});
afterEach(() => {
  toast.dismiss();
  clearTokens();
  vi.restoreAllMocks();
});

const render = async (language?: string) => {
  await renderPages([{ path: '/recon/alibaba', element: <AlibabaReconPage /> }], '/recon/alibaba', { language });
  // The orders wait for the bills (two answers in a row), which takes more than a second on a loaded machine.
  await screen.findByText('123', undefined, { timeout: 5_000 });
};
const lastBody = (list: string) => service.callsTo('POST', `${BASE}/${list}`).at(-1)?.body as Record<string, unknown> | undefined;
const tab = (name: string) => screen.getByRole('tab', { name });

describe('1688 reconciliation page', { timeout: 20_000 }, () => {
  it('selects the first bill and traces an order to its payments, then clears back to the SKU search', async () => {
    await render();
    expect(screen.getByRole('button', { name: /账单日：2026-12-10/ })).toHaveAttribute('aria-pressed', 'true');
    expect(lastBody('orderList')).toEqual({ settlementid: 7, currentpage: 1, pagesize: 20 });
    expect(screen.getByText('没有对应的采购单')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: '123' }));
    expect(await screen.findByText('1688 订单：123')).toBeInTheDocument();
    await waitFor(() => expect(lastBody('paymentList')).toMatchObject({ search: '123', searchtype: 'orderid', currentpage: 1 }));
    const table = screen.getByRole('table', { name: '1688 付款明细' });
    expect(await within(table).findByText('(35.00)：退款')).toHaveClass('text-danger');
    expect(screen.getByTestId('alibaba-payment-total')).toHaveTextContent('付款金额总计：(35.00)');

    await userEvent.click(screen.getByRole('button', { name: '清除筛选' }));
    expect(await screen.findByPlaceholderText('请输入 SKU')).toBeInTheDocument();
    await waitFor(() => expect(lastBody('paymentList')).toEqual({ settlementid: 7, currentpage: 1, pagesize: 20, searchtype: 'sku' }));
  });

  it('drops the order filter when leaving payment details, and sends the abnormal check with every tab', async () => {
    await render();
    await userEvent.click(screen.getByRole('switch', { name: '检查异常单据' }));
    await waitFor(() => expect(lastBody('orderList')).toMatchObject({ ischeck: 1 }));
    await userEvent.click(screen.getByRole('button', { name: '123' }));
    await screen.findByText('1688 订单：123');
    await userEvent.click(tab('退款记录'));
    await waitFor(() => expect(lastBody('orderReturnList')).toMatchObject({ ischeck: 1 }));
    expect(await screen.findByText('暂无退款记录')).toBeInTheDocument();
    await userEvent.click(tab('付款明细'));
    expect(await screen.findByPlaceholderText('请输入 SKU')).toBeInTheDocument();
    await userEvent.click(tab('还款记录'));
    await waitFor(() => expect(lastBody('payList')).toEqual({ settlementid: 7, currentpage: 1, pagesize: 20, ischeck: 1 }));
  });

  // The tabs share field names (paytime, returntype, amount…) that mean different things on each.
  it.each([
    { language: 'zh-CN', tab: '账单明细', headers: ['订单号', '订单支付时间', '订单名称', '支付金额(元)', '确认收货金额(元)', '确认收货时间', '账期类型', '是否有退款', '退款金额(元)'] },
    { language: 'zh-CN', tab: '还款记录', headers: ['还款时间', '还款方式', '还款类型', '还款金额(元)'] },
    { language: 'zh-CN', tab: '退款记录', headers: ['订单号', '订单名称', '订单支付金额(元)', '退款时间', '退款金额(元)', '退款类型', '退款资金去向'] },
    { language: 'zh-CN', tab: '充退记录', headers: ['充退时间', '充退金额(元)', '充退去向', '充退支付宝流水号'] },
    { language: 'en-US', tab: 'Repayment Records', headers: ['Repayment Time', 'Repayment Method', 'Repayment Type', 'Repayment Amount (CNY)'] },
    {
      language: 'en-US',
      tab: 'Refund Records',
      headers: ['Order No.', 'Order Name', 'Order Payment Amount (CNY)', 'Refund Time', 'Refund Amount (CNY)', 'Refund Type', 'Refund Destination'],
    },
    {
      language: 'en-US',
      tab: 'Recharge Refund Records',
      headers: ['Recharge Refund Time', 'Recharge Refund Amount (CNY)', 'Recharge Refund Destination', 'Recharge Refund Alipay Transaction No.'],
    },
  ])('heads the $tab tab with its own columns ($language)', async ({ language, tab: name, headers }) => {
    await render(language);
    await userEvent.click(tab(name));
    await waitFor(() => expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual(headers));
  });

  it('reloads the bills when the start date changes and selects the first of the new list', async () => {
    await render();
    fireEvent.change(screen.getByLabelText('起始日期'), { target: { value: '2026-10-01' } });
    const card = await screen.findByRole('button', { name: /账单日：2026-10-31/ });
    await waitFor(() => expect(card).toHaveAttribute('aria-pressed', 'true'));
    expect(lastBody('list')).toEqual({ fromDate: '2026-10-01' });
    await waitFor(() => expect(lastBody('orderList')?.settlementid).toBe(9));
  });

  it('chooses a bill by keyboard from its day, the delete button beside it rather than inside it', async () => {
    await render();
    const day = screen.getByRole('button', { name: /账单日：2026-11-30/ });
    expect(day).toHaveAttribute('aria-pressed', 'false');
    day.focus();
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(day).toHaveAttribute('aria-pressed', 'true'));
    expect(within(day).queryByRole('button')).toBeNull();
  });

  it('deletes a bill only after yes, then reloads the bills', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    await render();
    const card = screen.getByRole('group', { name: /账单日：2026-11-30/ });
    await userEvent.click(within(card).getByRole('button', { name: '删除' }));
    expect(service.callsTo('POST', `${BASE}/delete`)).toHaveLength(0);
    const loads = service.callsTo('POST', `${BASE}/list`).length;
    await userEvent.click(within(card).getByRole('button', { name: '删除' }));
    expect(confirm).toHaveBeenLastCalledWith('你确定要删除此账期导入的全部数据吗?');
    await waitFor(() => expect(service.callsTo('POST', `${BASE}/delete`).map((c) => c.body)).toEqual([{ settlementid: 8 }]));
    expect(await screen.findByText('删除成功')).toBeInTheDocument();
    await waitFor(() => expect(service.callsTo('POST', `${BASE}/list`).length).toBeGreaterThan(loads));
  });

  it.each([
    ['an error workbook is saved and warned about', new Response(new Blob(['PK']), { status: 200, headers: { 'X-Has-Error': '1' } }), '导入完成，存在异常单据', true],
    ['a refusal without a body names the status', text('', 413), '请求失败（HTTP 413）', false],
    ['a refusal with JSON gives its message', json({ message: '账单日缺失或无法识别' }, 400), '账单日缺失或无法识别', false],
    ['a clean import', json({ settlementid: 7 }), '1688 账单导入成功', true],
  ])('import: %s', async (_, answer, shown, reloads) => {
    service.on('POST', `${BASE}/uploadPayDate`, answer);
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    URL.createObjectURL = vi.fn(() => 'blob:bill');
    URL.revokeObjectURL = vi.fn();
    await render();
    const loads = service.callsTo('POST', `${BASE}/list`).length;
    await userEvent.upload(screen.getByTestId('alibaba-file'), new File(['x'], 'bill.csv', { type: 'text/csv' }));
    expect(await screen.findByText(shown)).toBeInTheDocument();
    const call = service.callsTo('POST', `${BASE}/uploadPayDate`)[0];
    expect(call.headers['x-enterprise-id']).toBe(fakeTokens().orgId);
    expect(call.headers.authorization).toMatch(/^Bearer /);
    // The service words its refusals in this language, English when none is asked for.
    expect(call.headers['accept-language']).toBe('zh-CN');
    expect(names).toEqual(shown === '导入完成，存在异常单据' ? ['error.xlsx'] : []);
    if (reloads) await waitFor(() => expect(service.callsTo('POST', `${BASE}/list`).length).toBeGreaterThan(loads));
    else expect(service.callsTo('POST', `${BASE}/list`)).toHaveLength(loads);
  });
});
