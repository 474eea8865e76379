import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { PaymentOrderPage } from './PaymentOrderPage';
import { PaymentPoolPage } from './PaymentPoolPage';
import { PaymentRequestPage } from './PaymentRequestPage';

const FORM = 'finance/erp/payment-form';
const row = (id: string, status: number, price: string, remark = '') => ({
  id,
  number: `QK${id}`,
  purnumber: `PO${id}`,
  paymethod: '银行卡',
  auditstatus: status,
  price,
  creatorname: '演示管理员',
  createtime: '2026-12-01 10:00:00',
  auditorname: '',
  audittime: null,
  remark,
  supplierName: id === '1' ? '恒达灯饰' : '',
});

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', 'finance/erp/account/getPaymentMethod', json([{ id: '5', name: '银行卡' }, { id: '6', name: '其他' }]));
  service.on('POST', `${FORM}/list`, (call) => {
    const status = (call.body as { status?: string }).status;
    const rows = status === '1' ? [row('11', 1, '100.10'), row('12', 1, '200.20')] : [row('1', 0, '50.00', '旧备注'), row('2', 0, '60.00')];
    return json({ records: rows, total: rows.length });
  });
});
afterEach(() => clearTokens());

const renderRequests = async () => {
  await renderPages([{ path: '/funds/payment-request', element: <PaymentRequestPage /> }], '/funds/payment-request');
  await screen.findByText('QK1');
};
const tick = (number: string) => userEvent.click(within(screen.getByText(number).closest('tr')!).getByRole('checkbox'));

describe('payment request page', { timeout: 20_000 }, () => {
  it('names the supplier of each request in its row', async () => {
    await renderRequests();
    expect(within(screen.getByText('QK1').closest('tr')!).getByText('恒达灯饰')).toBeInTheDocument();
    expect(within(screen.getByText('QK2').closest('tr')!).queryByText('恒达灯饰')).toBeNull();
  });

  it('names a seeded payment method in the interface language in its column', async () => {
    await renderPages([{ path: '/funds/payment-request', element: <PaymentRequestPage /> }], '/funds/payment-request', { language: 'en-US' });
    const first = (await screen.findByText('QK1')).closest('tr')!;
    expect(within(first).getByText('Bank card')).toBeInTheDocument();
    expect(within(first).queryByText('银行卡')).toBeNull();
  });

  it('sends nothing for a batch action without a selection, and the ticked ids when there is one', async () => {
    service.on('POST', `${FORM}/approve`, new Response(null, { status: 204 }));
    await renderRequests();
    await userEvent.click(screen.getByRole('tab', { name: '待审核' }));
    await userEvent.click(screen.getByRole('button', { name: '审核通过' }));
    expect(await screen.findByText('请至少选择一个请款单据！')).toBeInTheDocument();
    expect(service.callsTo('POST', `${FORM}/approve`)).toHaveLength(0);

    await tick('QK1');
    await tick('QK2');
    await userEvent.click(screen.getByRole('button', { name: '审核通过' }));
    await waitFor(() => expect(service.callsTo('POST', `${FORM}/approve`)).toHaveLength(1));
    expect(service.callsTo('POST', `${FORM}/approve`)[0].body).toEqual(['1', '2']);
    expect(await screen.findByText('批量审核通过成功！')).toBeInTheDocument();
  });

  it('saves the review remark before the decision, and a rejection after it', async () => {
    service.on('POST', `${FORM}/updateRemark`, new Response(null, { status: 204 }));
    service.on('POST', `${FORM}/approveReturn`, new Response(null, { status: 204 }));
    await renderRequests();
    await userEvent.click(within(screen.getByText('QK1').closest('tr')!).getByRole('button', { name: '审核' }));
    const dialog = await screen.findByRole('dialog', { name: '审核 · QK1' });
    const remark = within(dialog).getByLabelText('备注');
    expect(remark).toHaveValue('旧备注');
    await userEvent.clear(remark);
    await userEvent.type(remark, 'x'.repeat(60));
    expect(remark).toHaveValue('x'.repeat(50));
    await userEvent.click(within(dialog).getByRole('radio', { name: '驳回' }));
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    await screen.findByText('审核驳回！');
    const order = service.calls.filter((c) => c.path.startsWith(FORM) && c.path !== `${FORM}/list`).map((c) => c.path);
    expect(order).toEqual([`${FORM}/updateRemark`, `${FORM}/approveReturn`]);
    expect(service.callsTo('POST', `${FORM}/updateRemark`)[0].body).toEqual({ id: '1', remark: 'x'.repeat(50) });
    expect(service.callsTo('POST', `${FORM}/approveReturn`)[0].body).toEqual(['1']);
  });

  it('previews a batch payment with its sum, the payee and the paying account, warns of an overdraft, and pays the ids frozen when it opened', async () => {
    const bank = { supplierName: '义乌市恒达灯饰有限公司', bankName: '中国农业银行义乌分行', bankAccountName: '义乌市恒达灯饰有限公司', bankAccountNo: '6228 0011' };
    service.on('POST', `${FORM}/getData`, json([
      { id: 'a', number: 'QK11', sku: 'TH-LAMP-01', project: '采购付款', payprice: '100.10', createtime: '2026-12-01 10:00:00', payacc: '7', ...bank },
      { id: 'b', number: 'QK12', sku: 'TH-MUG-12', payprice: '200.20', createtime: '2026-12-01 10:00:00', payacc: '7', ...bank },
    ]));
    service.on('GET', 'finance/erp/account/getAccountAll', json([
      { id: '7', name: '支付宝企业账户', balance: '250.00' },
      { id: '8', name: '招商银行基本户', balance: '1000.00' },
    ]));
    service.on('POST', `${FORM}/paymentForm`, new Response(null, { status: 204 }));
    await renderRequests();
    await userEvent.click(screen.getByRole('tab', { name: '待付款' }));
    await screen.findByText('QK11');
    await tick('QK11');
    await tick('QK12');
    await userEvent.click(screen.getAllByRole('button', { name: '付款' })[0]);
    const dialog = await screen.findByRole('dialog', { name: '请款单详情' });
    expect(await within(dialog).findByTestId('pay-total')).toHaveTextContent('300.30');
    expect(service.callsTo('POST', `${FORM}/getData`)[0].body).toEqual(['11', '12']);
    expect(within(dialog).getByRole('region', { name: '收款方' })).toHaveTextContent('中国农业银行义乌分行 · 义乌市恒达灯饰有限公司 · 6228 0011');
    const account = within(dialog).getByLabelText('付款账户');
    await waitFor(() => expect(account).toHaveValue('7'));
    // 250.00 − 300.30 goes below zero: the payer is told before paying, and may still pay.
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('支付宝企业账户 余额 250.00，付款后为 (50.30)，将透支');
    await userEvent.selectOptions(account, '8');
    expect(within(dialog).queryByRole('alert')).toBeNull();
    await userEvent.selectOptions(account, '7');
    fireEvent.change(within(dialog).getByLabelText('付款日期'), { target: { value: '2026-12-01' } });
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    await screen.findByText('批量付款成功！');
    expect(service.callsTo('POST', `${FORM}/paymentForm`)[0].body).toEqual({ ids: ['11', '12'], payacc: '7', paydate: '2026-12-01' });
  });

  it('enters a request by hand with a supplier from the list and its lines, and refuses one without a supplier', async () => {
    service.on('GET', `${FORM}/suppliers`, json([{ id: '4', name: '义乌市恒达灯饰有限公司' }]));
    service.on('GET', 'finance/erp/account/getProject', json([{ id: '7', name: '物流运费' }]));
    service.on('POST', `${FORM}/save`, json({ id: '30', number: 'QK20261201001' }, 201));
    await renderRequests();
    await userEvent.click(screen.getByRole('button', { name: '新建请款单' }));
    const dialog = await screen.findByRole('dialog', { name: '新建请款单' });
    await userEvent.type(within(dialog).getByLabelText('金额 1'), '100.00');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('请选择供应商')).toBeInTheDocument();
    expect(service.callsTo('POST', `${FORM}/save`)).toHaveLength(0);

    await within(dialog).findByRole('option', { name: '义乌市恒达灯饰有限公司' });
    await userEvent.selectOptions(within(dialog).getByLabelText('供应商'), '义乌市恒达灯饰有限公司');
    await userEvent.type(within(dialog).getByLabelText('SKU 1'), 'TH-LAMP-01');
    await userEvent.type(within(dialog).getByLabelText('数量 1'), '4');
    await userEvent.click(within(dialog).getByRole('button', { name: '添加明细' }));
    await userEvent.type(within(dialog).getByLabelText('金额 2'), '35.50');
    await within(dialog).findAllByRole('option', { name: '物流运费' });
    await userEvent.selectOptions(within(dialog).getByLabelText('费用项目 2'), '7');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    await screen.findByText('请款单已保存，等待审核');
    expect(service.callsTo('POST', `${FORM}/save`)[0].body).toEqual({
      supplierName: '义乌市恒达灯饰有限公司',
      paymethod: '5',
      lines: [{ sku: 'TH-LAMP-01', quantity: 4, amount: '100.00' }, { amount: '35.50', projectid: '7' }],
    });
  });

  it('sends an empty account for a method whose one account is not default, and shows no account select', async () => {
    service.on('GET', 'finance/erp/account/getPaymentAccount', json([{ id: '9', name: '唯一账户', isdefault: false }]));
    service.on('POST', `${FORM}/updatePay`, new Response(null, { status: 204 }));
    await renderRequests();
    await userEvent.click(screen.getByRole('tab', { name: '待审核' }));
    await tick('QK2');
    await userEvent.click(screen.getByRole('button', { name: '修改付款方式' }));
    const dialog = await screen.findByRole('dialog', { name: '批量修改付款方式' });
    await waitFor(() => expect(service.callsTo('GET', 'finance/erp/account/getPaymentAccount').length).toBeGreaterThan(0));
    expect(within(dialog).queryByLabelText('支付账号')).toBeNull();
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    await waitFor(() => expect(service.callsTo('POST', `${FORM}/updatePay`)).toHaveLength(1));
    expect(service.callsTo('POST', `${FORM}/updatePay`)[0].body).toEqual({ paymethod: '5', payacc: '', entryList: ['2'] });
  });
});

describe('payment page', { timeout: 20_000 }, () => {
  it('opened from a payment\'s voucher, searches every status for its number', async () => {
    const { router } = await renderPages([{ path: '/', element: <p>start</p> }, { path: '/funds/payment', element: <PaymentOrderPage /> }], '/');
    await router.navigate('/funds/payment', { state: { document: { kind: 'payment', ref: 'QK11' } } });
    await waitFor(() => expect(service.callsTo('POST', `${FORM}/list`).at(-1)?.body).toMatchObject({ search: 'QK11', searchtype: 'order' }));
    expect(service.callsTo('POST', `${FORM}/list`).map((c) => (c.body as { status?: string }).status)).not.toContain('1');
    expect(screen.getByRole('tab', { name: '全部' })).toHaveAttribute('aria-selected', 'true');
  });
});

describe('payment pool page', { timeout: 20_000 }, () => {
  it('titles groups without a supplier as unassigned, expands them together, and keeps them open across a search', async () => {
    service.on('POST', 'finance/erp/payment-pool/list', json({
      summary: { count: 3, amount: '350.00', suppliers: 1 },
      groups: [
        { supplierId: '4', supplierName: '恒达灯饰', count: 1, amount: '100.00', forms: [{ id: '1', number: 'QK1', amount: '100.00' }] },
        { count: 1, amount: '200.00', forms: [{ id: '2', number: 'QK2', amount: '200.00' }] },
        { count: 1, amount: '50.00', forms: [{ id: '3', number: 'QK3', amount: '50.00' }] },
      ],
    }));
    await renderPages([{ path: '/funds/payment-pool', element: <PaymentPoolPage /> }], '/funds/payment-pool');
    const unassigned = await screen.findAllByRole('button', { name: /未分配供应商/ });
    expect(unassigned).toHaveLength(2);
    expect(screen.getByRole('group', { name: '待付款请款单数' })).toHaveTextContent('3');
    await userEvent.click(unassigned[0]);
    expect(screen.getByText('QK2')).toBeInTheDocument();
    expect(screen.getByText('QK3')).toBeInTheDocument();
    expect(screen.queryByText('QK1')).toBeNull();
    await userEvent.type(screen.getByLabelText('请款单号筛选'), 'Q');
    await waitFor(() => expect(service.callsTo('POST', 'finance/erp/payment-pool/list').at(-1)?.body).toEqual({ search: 'Q' }));
    expect(await screen.findByText('QK2')).toBeInTheDocument();
  });
});
