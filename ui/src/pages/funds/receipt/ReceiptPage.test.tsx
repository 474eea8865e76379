import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { ReceiptPage } from './ReceiptPage';

const RECEIPT = 'finance/erp/receipt';
const receipts = [
  { id: '1', number: 'SK202603050001', accountId: '7', accountName: '招商银行基本户', source: 'amazon-settlement', amount: '1250.00', currency: 'USD', receiptDate: '2026-03-05', status: 'pending', remark: '美国站回款' },
  { id: '2', number: 'SK202603040001', accountName: '', source: 'marketplace-x', amount: '980.5', currency: 'MXN', receiptDate: '2026-03-04', status: 'confirmed' },
  { id: '3', number: 'SK202603030001', source: 'other', amount: '10', currency: null, receiptDate: null, status: 'void' },
];

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', `${RECEIPT}/list`, json({ records: receipts, total: 3 }));
  service.on('GET', 'finance/erp/account/getAccountAll', json([{ id: '7', name: '招商银行基本户', balance: '10.00' }]));
  service.on('POST', `${RECEIPT}/save`, json({ id: '9', number: 'SK202603060001' }));
  service.on('POST', `${RECEIPT}/confirm`, new Response(null, { status: 204 }));
  service.on('POST', `${RECEIPT}/void`, new Response(null, { status: 204 }));
});
afterEach(() => {
  toast.dismiss();
  clearTokens();
  vi.restoreAllMocks();
});

const render = async () => {
  await renderPages([{ path: '/funds/receipt', element: <ReceiptPage /> }], '/funds/receipt');
  await screen.findByText('SK202603050001');
};
const rowOf = (number: string) => screen.getByText(number).closest('tr')!;
const buttonsOf = (number: string) => within(rowOf(number)).getAllByRole('button').map((b) => b.textContent);
const bodies = (call: string) => service.callsTo('POST', `${RECEIPT}/${call}`).map((c) => c.body);

describe('receipt page', { timeout: 20_000 }, () => {
  it('draws each receipt in its own currency and offers actions only on pending ones', async () => {
    await render();
    expect(rowOf('SK202603050001')).toHaveTextContent(/招商银行基本户.*Amazon 结算回款.*\$1,250\.00.*USD.*2026-03-05.*待确认/);
    expect(rowOf('SK202603040001')).toHaveTextContent(/marketplace-x.*MX\$980\.50.*MXN.*已确认/);
    expect(rowOf('SK202603030001')).toHaveTextContent(/其他.*¥?10.*—.*已作废/);
    expect(buttonsOf('SK202603050001')).toEqual(['确认', '编辑', '作废', '详情']);
    expect(buttonsOf('SK202603040001')).toEqual(['详情']);
    expect(buttonsOf('SK202603030001')).toEqual(['详情']);
    expect(bodies('list')[0]).toEqual({ page: 1, limit: 20 });
    // In a narrow window the actions stay pinned at the right edge rather than past it.
    expect(within(rowOf('SK202603050001')).getByRole('button', { name: '确认' }).closest('td')).toHaveClass('sticky', 'right-0');
  });

  it('sends the tab and the filters, leaves empty ones out and returns to page 1', async () => {
    await render();
    await userEvent.click(screen.getByRole('tab', { name: '待确认' }));
    await userEvent.selectOptions(screen.getByLabelText('收款来源'), 'multi-channel');
    await userEvent.type(screen.getByLabelText('关键词'), 'SK');
    await waitFor(() => expect(bodies('list').at(-1)).toEqual({ status: 'pending', source: 'multi-channel', search: 'SK', page: 1, limit: 20 }));
    await userEvent.click(screen.getByRole('button', { name: '重置' }));
    expect(screen.getByLabelText('收款来源')).toHaveValue('');
    expect(screen.getByLabelText('关键词')).toHaveValue('');
    expect(screen.getByRole('tab', { name: '待确认' })).toHaveAttribute('aria-selected', 'true');
  });

  it.each([
    { typed: '-1', sent: null },
    { typed: '', sent: null },
    { typed: '0', sent: { amount: 0, currency: 'CNY', source: 'other' } },
    { typed: '1250.5', sent: { amount: 1250.5, currency: 'CNY', source: 'other' } },
  ])('a new receipt of "$typed" sends $sent', async ({ typed, sent }) => {
    await render();
    await userEvent.click(screen.getByRole('button', { name: '新建收款单' }));
    const dialog = await screen.findByRole('dialog', { name: '新建收款单' });
    if (typed) await userEvent.type(within(dialog).getByLabelText('收款金额'), typed);
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    if (sent) {
      await screen.findByText('收款单创建成功！');
      expect(bodies('save')).toEqual([sent]);
      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    } else {
      await screen.findByText('请输入有效的收款金额！');
      expect(bodies('save')).toEqual([]);
      expect(screen.getByRole('dialog', { name: '新建收款单' })).toBeInTheDocument();
    }
  });

  it('edits a pending receipt from its row and sends its id', async () => {
    await render();
    await userEvent.click(within(rowOf('SK202603050001')).getByRole('button', { name: '编辑' }));
    const dialog = await screen.findByRole('dialog', { name: '编辑收款单' });
    expect(within(dialog).getByLabelText('币种')).toHaveValue('USD');
    expect(within(dialog).getByLabelText('收款日期')).toHaveValue('2026-03-05');
    await userEvent.click(within(dialog).getByRole('button', { name: '确认' }));
    await screen.findByText('收款单修改成功！');
    expect(bodies('save')[0]).toEqual({
      id: '1',
      accountId: '7',
      amount: 1250,
      currency: 'USD',
      source: 'amazon-settlement',
      receiptDate: '2026-03-05',
      remark: '美国站回款',
    });
  });

  it('confirms at once, and shows the service’s reason when a receipt cannot be confirmed', async () => {
    service.on('POST', `${RECEIPT}/confirm`, json({ message: '没有 USD 在 2026-03-05 或之前 10 天内的汇率，无法换算' }, 409));
    await render();
    await userEvent.click(within(rowOf('SK202603050001')).getByRole('button', { name: '确认' }));
    expect(await screen.findByText('没有 USD 在 2026-03-05 或之前 10 天内的汇率，无法换算')).toBeInTheDocument();
    expect(bodies('confirm')).toEqual([{ id: '1' }]);
  });

  it('voids only after the question is answered yes', async () => {
    const ask = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    await render();
    const voidButton = () => within(rowOf('SK202603050001')).getByRole('button', { name: '作废' });
    await userEvent.click(voidButton());
    expect(ask).toHaveBeenCalledWith('请确认是否作废该收款单？');
    expect(bodies('void')).toEqual([]);
    await userEvent.click(voidButton());
    await screen.findByText('收款单已作废！');
    expect(bodies('void')).toEqual([{ id: '1' }]);
  });
});
