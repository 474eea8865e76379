import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { todayText } from './voucherLines';
import { VoucherEditorPage } from './VoucherEditorPage';

const NEXT_NUMBER = 'finance/accounting/vouchers/nextVoucherNo';
const VOUCHERS = 'finance/accounting/vouchers';

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', 'finance/accounting/subjects/list', json([{ id: '11', name: '银行存款', subjectCode: '1002', level: 1 }]));
});
afterEach(() => {
  clearTokens();
});

function openEditor(path = '/accounting/vouchers/create') {
  return renderPages(
    [
      { path: '/accounting/vouchers/create', element: <VoucherEditorPage /> },
      { path: '/accounting/vouchers', element: <p>voucher list</p> },
    ],
    path,
  );
}

const storedVoucher = (voucherStatus: number, entries = 2) => ({
  voucherId: '41',
  voucherType: '收',
  voucherNo: '012',
  voucherDate: '2024-03-05',
  voucherStatus,
  attachmentCount: 2,
  originalDocNo: 'SO-88',
  remark: '三月回款',
  entries: Array.from({ length: entries }, (_, i) => ({
    entryId: `e${i + 1}`,
    entryNo: i + 1,
    summary: '收到货款',
    subjectId: '11',
    subjectName: '银行存款',
    debitAmount: i === 0 ? 1200.5 : 0,
    creditAmount: i === 0 ? 0 : 1200.5,
  })),
});

const numberField = () => screen.getByLabelText('凭证号') as HTMLInputElement;
const saveButtons = () => screen.queryAllByRole('button', { name: /^(暂存|保存并新增|保存)$/ });

describe('voucher editor: opening a stored voucher', { timeout: 20_000 }, () => {
  it.each([
    { status: 0, editable: true },
    { status: 1, editable: true },
    { status: 2, editable: false },
    { status: 3, editable: false },
    { status: 4, editable: false },
  ])('status $status opens editable: $editable', async ({ status, editable }) => {
    service.on('GET', `${VOUCHERS}/41`, json(storedVoucher(status)));
    await openEditor('/accounting/vouchers/create?voucherId=41');
    await waitFor(() => expect(numberField().value).toBe('012'));

    expect(screen.getByRole('heading', { name: '收款凭证' })).toBeInTheDocument();
    expect(screen.getByText('收款凭证 · 2024年第3期')).toBeInTheDocument();
    expect(screen.getAllByRole('row')).toHaveLength(1 + 4);
    expect(screen.getByRole('button', { name: '返回列表' })).toBeInTheDocument();
    if (editable) {
      expect(saveButtons().map((b) => b.textContent)).toEqual(['暂存', '保存', '保存']);
      expect(screen.getByLabelText('第 1 行借方金额')).toHaveValue('1,200.50');
      expect(screen.queryByText(/只能查看/)).toBeNull();
    } else {
      expect(saveButtons()).toEqual([]);
      expect(screen.queryByRole('button', { name: /新增行|删除行|自动平衡|常用摘要/ })).toBeNull();
      expect(screen.queryByLabelText('第 1 行借方金额')).toBeNull();
      expect(numberField()).toHaveAttribute('readonly');
      expect(screen.getByLabelText('凭证字')).toBeDisabled();
      expect(within(screen.getByRole('table')).getAllByText('1,200.50')).toHaveLength(2);
      expect(screen.getByText(/^此凭证(已审核|已过账|已作废)，只能查看，不能修改$/)).toBeInTheDocument();
    }
    // Opening a stored voucher never asks for a number.
    expect(service.callsTo('POST', NEXT_NUMBER)).toEqual([]);
  });

  it('keeps a stored voucher’s number when its word changes, and updates it in place with the fields it does not show', async () => {
    service.on('GET', `${VOUCHERS}/41`, json(storedVoucher(1, 6)));
    service.on('PUT', VOUCHERS, json(storedVoucher(1, 6)));
    await openEditor('/accounting/vouchers/create?voucherId=41');
    await waitFor(() => expect(numberField().value).toBe('012'));
    expect(screen.getAllByRole('row')).toHaveLength(1 + 6);
    expect(screen.queryByRole('button', { name: '保存并新增' })).toBeNull();

    await userEvent.selectOptions(screen.getByLabelText('凭证字'), '付');
    expect(numberField().value).toBe('012');
    await userEvent.click(screen.getAllByRole('button', { name: '保存' })[0]);

    expect(await screen.findByText('修改成功')).toBeInTheDocument();
    const [put] = service.callsTo('PUT', VOUCHERS);
    expect(put.body).toMatchObject({ voucherId: '41', voucherType: '付', voucherNo: '012', voucherStatus: 1, attachmentCount: 2, originalDocNo: 'SO-88', remark: '三月回款' });
    expect((put.body as { entries: { entryId: string }[] }).entries.map((e) => e.entryId)).toEqual(['e1', 'e2', 'e3', 'e4', 'e5', 'e6']);
    expect(service.callsTo('POST', NEXT_NUMBER)).toEqual([]);
    expect(screen.queryByText('voucher list')).toBeNull();
  });

  it('moved into another month takes that month’s next free number, and its own again when moved back', async () => {
    service.on('GET', `${VOUCHERS}/41`, json(storedVoucher(1)));
    service.on('POST', NEXT_NUMBER, json({ voucherNo: '003' }));
    await openEditor('/accounting/vouchers/create?voucherId=41');
    await waitFor(() => expect(numberField().value).toBe('012'));
    const date = screen.getByLabelText('凭证日期');
    fireEvent.change(date, { target: { value: '2024-03-28' } });
    expect(numberField().value).toBe('012');
    fireEvent.change(date, { target: { value: '2024-04-10' } });
    await waitFor(() => expect(numberField().value).toBe('003'));
    expect(service.callsTo('POST', NEXT_NUMBER).map((c) => c.body)).toEqual([{ voucherType: '收', voucherDate: '2024-04-10' }]);
    fireEvent.change(date, { target: { value: '2024-03-20' } });
    expect(numberField().value).toBe('012');
  });

  it.each([
    { name: 'a refusal', answer: () => json({ message: '凭证不存在' }, 404), reason: '凭证不存在' },
    { name: 'an answer without a voucher', answer: () => json(null), reason: '加载凭证失败' },
  ])('after $name shows the reason and offers no save that could overwrite the voucher unseen', async ({ answer, reason }) => {
    service.on('GET', `${VOUCHERS}/41`, answer());
    await openEditor('/accounting/vouchers/create?voucherId=41');
    expect(await screen.findByRole('alert')).toHaveTextContent(reason);
    expect(saveButtons()).toEqual([]);
    expect(numberField().value).toBe('');
    expect(screen.getByLabelText('凭证日期')).toHaveValue(todayText());
    expect(service.calls.filter((c) => c.method !== 'GET')).toEqual([]);
  });
});

describe('voucher editor: a new voucher', { timeout: 20_000 }, () => {
  it('asks for the next number on opening and on a change of word, replacing a typed number', async () => {
    service.on('POST', NEXT_NUMBER, json({ voucherNo: '004' }), json({ voucherNo: '009' }));
    await openEditor();
    await waitFor(() => expect(numberField().value).toBe('004'));
    expect(service.callsTo('POST', NEXT_NUMBER)[0].body).toEqual({ voucherType: '记', voucherDate: todayText() });

    await userEvent.clear(numberField());
    await userEvent.type(numberField(), '123');
    await userEvent.selectOptions(screen.getByLabelText('凭证字'), '付');
    await waitFor(() => expect(numberField().value).toBe('009'));
    expect(service.callsTo('POST', NEXT_NUMBER)[1].body).toEqual({ voucherType: '付', voucherDate: todayText() });
  });

  it('asks for a number only once a typed date is whole', async () => {
    service.on('POST', NEXT_NUMBER, json({ voucherNo: '004' }), json({ voucherNo: '002' }));
    await openEditor();
    await waitFor(() => expect(numberField().value).toBe('004'));
    // What the date field reports while the year is typed digit by digit, then a day that does not exist.
    for (const value of ['0002-12-31', '0020-12-31', '0202-12-31', '2026-02-30', '', '2026-12-31'])
      fireEvent.change(screen.getByLabelText('凭证日期'), { target: { value } });
    await waitFor(() => expect(numberField().value).toBe('002'));
    expect(service.callsTo('POST', NEXT_NUMBER).map((c) => (c.body as { voucherDate: string }).voucherDate)).toEqual([todayText(), '2026-12-31']);
  });

  it("shows the coding rule's number as a preview that cannot be typed over, then the number the save gave", async () => {
    service.on('POST', NEXT_NUMBER, json({ voucherNo: '007', fromRule: true }));
    service.on('POST', VOUCHERS, json({ voucherId: '78', voucherNo: '011', voucherStatus: 0 }, 201));
    await openEditor();
    await waitFor(() => expect(numberField().value).toBe('007'));
    expect(numberField()).toHaveAttribute('readonly');
    expect(numberField()).toHaveAttribute('title', '凭证号由编码规则 VOUCHER 在保存时给出，此处为预览');
    await userEvent.type(numberField(), '5');
    expect(numberField().value).toBe('007');

    await userEvent.type(screen.getByLabelText('第 1 行摘要'), '预付房租');
    await userEvent.click(screen.getByRole('button', { name: '暂存' }));
    await waitFor(() => expect(numberField().value).toBe('011'));
    // Stored, the voucher's number is its own again, editable as any stored draft's.
    expect(numberField()).not.toHaveAttribute('readonly');
  });

  it('saving a draft twice creates one voucher and then updates it', async () => {
    service.on('POST', NEXT_NUMBER, json({ voucherNo: '004' }));
    service.on('POST', VOUCHERS, json({ voucherId: '77', voucherNo: '004', voucherStatus: 0 }, 201));
    service.on('PUT', VOUCHERS, json({ voucherId: '77', voucherNo: '004', voucherStatus: 0 }));
    await openEditor();
    await waitFor(() => expect(numberField().value).toBe('004'));

    await userEvent.type(screen.getByLabelText('第 1 行摘要'), '预付房租');
    await userEvent.click(screen.getByRole('button', { name: '暂存' }));
    await waitFor(() => expect(service.callsTo('POST', VOUCHERS)).toHaveLength(1));
    await userEvent.click(screen.getByRole('button', { name: '暂存' }));
    await waitFor(() => expect(service.callsTo('PUT', VOUCHERS)).toHaveLength(1));

    expect(service.callsTo('POST', VOUCHERS)[0].body).toMatchObject({ voucherId: null, voucherStatus: 0, entries: [{ entryNo: 1, summary: '预付房租' }] });
    expect(service.callsTo('PUT', VOUCHERS)[0].body).toMatchObject({ voucherId: '77', voucherStatus: 0 });
    expect(service.callsTo('POST', VOUCHERS)).toHaveLength(1);
    // The stored voucher keeps its number: a later change of word asks for none.
    await userEvent.selectOptions(screen.getByLabelText('凭证字'), '转');
    expect(service.callsTo('POST', NEXT_NUMBER)).toHaveLength(1);
  });

  it('shows the totals as they are typed and closes the gap with an auto-balance line in cents', async () => {
    service.on('POST', NEXT_NUMBER, json({ voucherNo: '001' }));
    await openEditor();
    await userEvent.type(screen.getByLabelText('第 1 行借方金额'), '0.1');
    await userEvent.type(screen.getByLabelText('第 2 行借方金额'), '0.2');
    await userEvent.type(screen.getByLabelText('第 3 行贷方金额'), '0.31');
    expect(screen.getByTestId('balance-chip')).toHaveTextContent('借贷不平 差额 (0.01)');
    expect(screen.getByText('0.30')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: '自动平衡' }));
    expect(screen.getByLabelText('第 5 行借方金额')).toHaveValue('0.01');
    expect(screen.getByLabelText('第 5 行摘要')).toHaveValue('自动平衡');
    expect(screen.getByTestId('balance-chip')).toHaveTextContent('借贷平衡');
    expect(screen.queryByRole('button', { name: '自动平衡' })).toBeNull();
  });

  it('refuses to send only blank lines, and says why in the banner', async () => {
    service.on('POST', NEXT_NUMBER, json({ voucherNo: '001' }));
    await openEditor();
    await waitFor(() => expect(numberField().value).toBe('001'));
    await userEvent.click(screen.getAllByRole('button', { name: '保存' })[1]);
    expect(screen.getByRole('alert')).toHaveTextContent('请至少录入一条分录');
    expect(service.callsTo('POST', VOUCHERS)).toEqual([]);
  });

  it('shows the service’s refusal and keeps the input', async () => {
    service.on('POST', NEXT_NUMBER, json({ voucherNo: '001' }));
    service.on('POST', VOUCHERS, json({ message: '借贷不平衡：借方合计 10.00，贷方合计 0.00，差额 10.00' }, 400));
    await openEditor();
    await userEvent.type(screen.getByLabelText('第 1 行借方金额'), '10');
    await userEvent.click(screen.getAllByRole('button', { name: '保存' })[0]);
    expect(await screen.findByRole('alert')).toHaveTextContent('借贷不平衡');
    expect(screen.getByLabelText('第 1 行借方金额')).toHaveValue('10.00');
    expect(screen.queryByText('voucher list')).toBeNull();
  });

  it('Save & New starts a fresh 记 voucher; Save goes back to the list', async () => {
    service.on('POST', NEXT_NUMBER, json({ voucherNo: '003' }));
    service.on('POST', VOUCHERS, json({ voucherId: '90', voucherNo: '003' }, 201));
    await openEditor();
    await userEvent.selectOptions(screen.getByLabelText('凭证字'), '收');
    await userEvent.type(screen.getByLabelText('第 1 行借方金额'), '5');
    await userEvent.type(screen.getByLabelText('第 2 行贷方金额'), '5');
    await userEvent.click(screen.getByRole('button', { name: '保存并新增' }));

    expect(await screen.findByText('保存成功')).toBeInTheDocument();
    expect(screen.getByLabelText('凭证字')).toHaveValue('记');
    expect(screen.getByLabelText('第 1 行借方金额')).toHaveValue('');
    expect(screen.getAllByRole('row')).toHaveLength(1 + 4);
    expect(service.callsTo('POST', NEXT_NUMBER).at(-1)?.body).toEqual({ voucherType: '记', voucherDate: todayText() });

    // The fresh voucher is new again: its save creates rather than updating voucher 90.
    await userEvent.type(screen.getByLabelText('第 1 行借方金额'), '8');
    await userEvent.type(screen.getByLabelText('第 2 行贷方金额'), '8');
    await userEvent.click(screen.getAllByRole('button', { name: '保存' })[0]);
    expect(await screen.findByText('voucher list')).toBeInTheDocument();
    expect(service.callsTo('POST', VOUCHERS).map((c) => (c.body as { voucherId: unknown }).voucherId)).toEqual([null, null]);
    expect(service.callsTo('PUT', VOUCHERS)).toEqual([]);
    expect(within(document.body).getByText('新增成功')).toBeInTheDocument();
  });

  it('keeps the header read-only while a save is on its way, and a number asked for before never renumbers the saved voucher', async () => {
    const lateNumber = deferred<Response>();
    const created = deferred<Response>();
    service.on('POST', NEXT_NUMBER, json({ voucherNo: '004' }), () => lateNumber.promise);
    service.on('POST', VOUCHERS, () => created.promise);
    await openEditor();
    await waitFor(() => expect(numberField().value).toBe('004'));
    // Another word asks for another number; its answer is held back until after the save.
    await userEvent.selectOptions(screen.getByLabelText('凭证字'), '付');
    await userEvent.click(screen.getByRole('button', { name: '暂存' }));

    await waitFor(() => expect(screen.getByLabelText('凭证字')).toBeDisabled());
    expect(numberField()).toHaveAttribute('readonly');
    expect(screen.getByLabelText('凭证日期')).toHaveAttribute('readonly');

    created.resolve(json({ voucherId: '77', voucherNo: '004', voucherStatus: 0 }, 201));
    // Saved: the voucher has its status, and its header may change again.
    expect(await screen.findByText('草稿')).toBeInTheDocument();
    await waitFor(() => expect(screen.getByLabelText('凭证字')).toBeEnabled());
    lateNumber.resolve(json({ voucherNo: '009' }));
    await lateNumber.promise;
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(numberField().value).toBe('004');
    expect(service.callsTo('POST', VOUCHERS)[0].body).toMatchObject({ voucherType: '付', voucherNo: '004' });
  });
});
