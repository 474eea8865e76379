import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { VoucherEditorPage } from './VoucherEditorPage';

const NEXT_NUMBER = 'finance/accounting/vouchers/nextVoucherNo';
const VOUCHERS = 'finance/accounting/vouchers';

// A chart where a child's code starts like a sibling parent's: 112201 must never read as 1121's.
const CHART = [
  { id: '1', name: '银行存款', subjectCode: '1002', level: 1, isLeaf: 0, status: 1 },
  { id: '2', name: '工商银行', subjectCode: '100201', parentCode: '1002', level: 2, isLeaf: 1, status: 1 },
  { id: '3', name: '应收票据', subjectCode: '1121', level: 1, isLeaf: 1, status: 1 },
  { id: '4', name: '应收账款', subjectCode: '1122', level: 1, isLeaf: 0, status: 1 },
  { id: '5', name: '亚马逊平台应收', subjectCode: '112201', parentCode: '1122', level: 2, isLeaf: 1, status: 1 },
  { id: '6', name: '独立站应收', subjectCode: '112202', parentCode: '1122', level: 2, isLeaf: 1, status: 1 },
  { id: '7', name: '主营业务收入', subjectCode: '6001', level: 1, isLeaf: 1, status: 1 },
];

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', 'finance/accounting/subjects/list', json(CHART));
  service.on('POST', NEXT_NUMBER, json({ voucherNo: '006' }));
  service.on('GET', `${VOUCHERS}/neighbours`, json({ previousId: null, nextId: null }));
});
afterEach(() => {
  clearTokens();
  vi.restoreAllMocks();
});

function openEditor(path = '/accounting/vouchers/create', language?: string) {
  return renderPages(
    [
      { path: '/accounting/vouchers/create', element: <VoucherEditorPage /> },
      { path: '/accounting/vouchers', element: <p>voucher list</p> },
    ],
    path,
    { language },
  );
}

const storedVoucher = (voucherStatus = 1) => ({
  voucherId: '41',
  voucherType: '记',
  voucherNo: '012',
  voucherDate: '2024-03-05',
  voucherStatus,
  entries: [
    { entryId: 'e1', entryNo: 1, summary: '平台回款', subjectId: '5', subjectName: '亚马逊平台应收', debitAmount: 0, creditAmount: 300 },
    { entryId: 'e2', entryNo: 2, summary: '平台回款', subjectId: '2', subjectName: '工商银行', debitAmount: 300, creditAmount: 0 },
  ],
});

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const debit = (n: number) => field(`第 ${n} 行借方金额`);
const credit = (n: number) => field(`第 ${n} 行贷方金额`);
const summary = (n: number) => field(`第 ${n} 行摘要`);
const subject = (n: number) => field(`第 ${n} 行科目`);
const openNew = async () => {
  const view = await openEditor();
  await waitFor(() => expect(field('凭证号').value).toBe('006'));
  return view;
};
const openStored = async (status = 1) => {
  service.on('GET', `${VOUCHERS}/41`, json(storedVoucher(status)));
  const view = await openEditor('/accounting/vouchers/create?voucherId=41');
  await waitFor(() => expect(field('凭证号').value).toBe('012'));
  return view;
};

describe('voucher entry: what the cells show is what is saved', { timeout: 20_000 }, () => {
  it('keeps a focused amount as typed under arrow keys: they move between lines instead', async () => {
    await openNew();
    await userEvent.type(debit(2), '100');
    expect(debit(2).type).toBe('text');
    await userEvent.keyboard('{ArrowUp}');
    expect(document.activeElement).toBe(debit(1));
    await userEvent.click(debit(2));
    await userEvent.keyboard('{ArrowDown}');
    expect(document.activeElement).toBe(debit(3));
    fireEvent.wheel(debit(2), { deltaY: 100 });
    expect(debit(2).value).toBe('100.00');
  });

  it('shows typed text over a chosen subject as an error on the line and never saves the old subject', async () => {
    await openStored();
    await waitFor(() => expect(subject(1).value).toBe('112201 应收账款—亚马逊平台应收'));
    await userEvent.clear(subject(1));
    await userEvent.type(subject(1), '1122');
    await userEvent.tab();
    expect(subject(1).value).toBe('1122');
    expect(screen.getByTestId('line-problem-1')).toHaveTextContent('科目「1122」不是可用的末级科目');

    await userEvent.click(screen.getAllByRole('button', { name: '保存' })[0]);
    expect(screen.getAllByRole('alert').map((a) => a.textContent)).toContain('第 1 行：科目「1122」不是可用的末级科目，请从列表中选择');
    expect(service.callsTo('PUT', VOUCHERS)).toEqual([]);

    // A code that names one leaf settles on leaving the cell, and that subject is what is sent.
    service.on('PUT', VOUCHERS, json(storedVoucher()));
    await userEvent.clear(subject(1));
    await userEvent.type(subject(1), '112202');
    await userEvent.tab();
    expect(subject(1).value).toBe('112202 应收账款—独立站应收');
    await userEvent.click(screen.getAllByRole('button', { name: '保存' })[0]);
    await waitFor(() => expect(service.callsTo('PUT', VOUCHERS)).toHaveLength(1));
    expect((service.callsTo('PUT', VOUCHERS)[0].body as { entries: { subjectId: string }[] }).entries[0].subjectId).toBe('6');
  });

  it('asks for the auxiliary item of a subject that keeps one and sends it with the line', { timeout: 60_000 }, async () => {
    service.on('GET', 'finance/accounting/subjects/list', json(CHART.map((s) => (s.id === '6' ? { ...s, auxiliaryType: '9' } : s))));
    service.on('GET', 'finance/accounting/auxiliary-items/list', json([{ id: '31', name: '义乌工厂', itemCode: 'S01' }]));
    service.on('PUT', VOUCHERS, json(storedVoucher()));
    await openStored();
    await waitFor(() => expect(subject(1).value).toBe('112201 应收账款—亚马逊平台应收'));
    expect(screen.queryByLabelText('第 1 行辅助核算项目')).toBeNull();

    await userEvent.clear(subject(1));
    await userEvent.type(subject(1), '112202');
    await userEvent.tab();
    expect(subject(1).value).toBe('112202 应收账款—独立站应收');
    await userEvent.click(await screen.findByLabelText('第 1 行辅助核算项目'));
    await userEvent.click(await screen.findByRole('option', { name: /义乌工厂/ }));
    expect(screen.queryByLabelText('第 2 行辅助核算项目')).toBeNull();

    await userEvent.click(screen.getAllByRole('button', { name: '保存' })[0]);
    await waitFor(() => expect(service.callsTo('PUT', VOUCHERS)).toHaveLength(1));
    const [first, second] = (service.callsTo('PUT', VOUCHERS)[0].body as { entries: Record<string, unknown>[] }).entries;
    expect(first).toMatchObject({ subjectId: '6', auxiliaryType: '9', auxiliaryId: '31' });
    expect(second).toMatchObject({ subjectId: '2', auxiliaryType: null, auxiliaryId: null });
  });

  it('lists leaf subjects with their whole path, found by pinyin initials, and picks one with Enter', async () => {
    await openNew();
    const listed = () => within(screen.getByRole('listbox')).queryAllByRole('option').map((o) => o.textContent);
    await userEvent.type(subject(1), 'yszk');
    await waitFor(() => expect(listed()).toEqual(['112201应收账款—亚马逊平台应收', '112202应收账款—独立站应收']));
    await userEvent.clear(subject(1));
    await userEvent.type(subject(1), '应收');
    expect(listed()).toEqual(['1121应收票据', '112201应收账款—亚马逊平台应收', '112202应收账款—独立站应收']);
    await userEvent.keyboard('{ArrowDown}{Enter}');
    expect(subject(1).value).toBe('112201 应收账款—亚马逊平台应收');
    expect(document.activeElement).toBe(debit(1));
  });

  it('formats an amount on leaving its cell and names a third decimal at once', async () => {
    await openNew();
    await userEvent.type(debit(1), '1234.5');
    await userEvent.tab();
    expect(debit(1).value).toBe('1,234.50');
    await userEvent.click(debit(1));
    expect(debit(1).value).toBe('1234.50');

    await userEvent.type(credit(2), '50.005');
    expect(screen.getByTestId('line-problem-2')).toHaveTextContent('金额最多两位小数');
    expect(credit(2)).toHaveAttribute('aria-invalid', 'true');
  });

  it.each([
    { name: 'a new voucher', status: null, language: 'zh-CN', heading: '凭证录入' },
    { name: 'a voucher pending review', status: 1, language: 'zh-CN', heading: '编辑凭证' },
    { name: 'a posted voucher', status: 3, language: 'zh-CN', heading: '查看凭证' },
    { name: 'a voucher pending review, in English', status: 1, language: 'en-US', heading: 'Edit Voucher' },
    { name: 'a new voucher, in English', status: null, language: 'en-US', heading: 'New Voucher' },
  ])('heads $name "$heading"', async ({ status, language, heading }) => {
    if (status !== null) service.on('GET', `${VOUCHERS}/41`, json(storedVoucher(status)));
    await openEditor(status === null ? '/accounting/vouchers/create' : '/accounting/vouchers/create?voucherId=41', language);
    expect(await screen.findByRole('heading', { level: 1, name: heading })).toBeInTheDocument();
  });

  it('asks before leaving with unsaved lines, and not when nothing was typed', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    await openNew();
    await userEvent.click(screen.getByRole('button', { name: '返回列表' }));
    expect(confirm).not.toHaveBeenCalled();
    expect(await screen.findByText('voucher list')).toBeInTheDocument();
  });

  it('keeps the editor when leaving with unsaved lines is declined', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    await openNew();
    await userEvent.type(summary(1), '收货款');
    await userEvent.click(screen.getByRole('button', { name: '取消' }));
    expect(confirm).toHaveBeenCalledWith('凭证有未保存的内容，确定离开吗？');
    expect(screen.queryByText('voucher list')).toBeNull();
    confirm.mockReturnValue(true);
    await userEvent.click(screen.getByRole('button', { name: '返回列表' }));
    expect(await screen.findByText('voucher list')).toBeInTheDocument();
  });
});

describe('voucher entry by keyboard', { timeout: 20_000 }, () => {
  it('walks the cells with Enter and opens a new line after the last', async () => {
    await openNew();
    await userEvent.click(summary(4));
    await userEvent.keyboard('{Enter}');
    expect(document.activeElement).toBe(subject(4));
    await userEvent.keyboard('{Enter}');
    expect(document.activeElement).toBe(debit(4));
    await userEvent.keyboard('{Enter}');
    expect(document.activeElement).toBe(credit(4));
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(document.activeElement).toBe(summary(5)));
  });

  it('"//" copies the summary above, "=" balances on this line and Space moves an amount across', async () => {
    await openNew();
    await userEvent.type(summary(1), '支付运费');
    await userEvent.type(debit(1), '120');
    await userEvent.type(summary(2), '//');
    expect(summary(2).value).toBe('支付运费');
    await userEvent.type(debit(2), '30.5');
    await userEvent.click(credit(3));
    await userEvent.keyboard('=');
    expect(credit(3).value).toBe('150.50');
    expect(screen.getByTestId('balance-chip')).toHaveTextContent('借贷平衡');

    await userEvent.click(debit(2));
    await userEvent.keyboard(' ');
    expect(debit(2).value).toBe('');
    expect(credit(2).value).toBe('30.50');
    await waitFor(() => expect(document.activeElement).toBe(credit(2)));
  });

  it('saves with Ctrl+S, and with Ctrl+Enter saves and starts a new voucher', async () => {
    service.on('POST', VOUCHERS, json({ voucherId: '90', voucherNo: '006' }, 201), json({ voucherId: '91', voucherNo: '007' }, 201));
    await openNew();
    await userEvent.type(summary(1), '收到货款');
    await userEvent.type(debit(1), '88');
    await userEvent.type(summary(2), '//');
    await userEvent.click(credit(2));
    await userEvent.keyboard('={Control>}{Enter}{/Control}');
    expect(await screen.findByText('保存成功')).toBeInTheDocument();
    expect(service.callsTo('POST', VOUCHERS)[0].body).toMatchObject({
      voucherStatus: 1,
      entries: [
        { entryNo: 1, summary: '收到货款', debitAmount: 88, creditAmount: 0 },
        { entryNo: 2, summary: '收到货款', debitAmount: 0, creditAmount: 88 },
      ],
    });
    await waitFor(() => expect(summary(1).value).toBe(''));

    await userEvent.type(summary(1), '预付房租');
    await userEvent.keyboard('{Control>}s{/Control}');
    // Ctrl+S is the Save button: this voucher lacks an amount, so it is refused before sending.
    expect(screen.getByRole('alert')).toHaveTextContent('凭证总金额不能为空');
    expect(service.callsTo('POST', VOUCHERS)).toHaveLength(1);
  });
});

describe('voucher header', { timeout: 20_000 }, () => {
  it('sends attachments, source document and remark, and writes the total in capitals', async () => {
    service.on('POST', VOUCHERS, json({ voucherId: '90', voucherNo: '006' }, 201));
    await openNew();
    await userEvent.clear(field('附件数'));
    await userEvent.type(field('附件数'), '3x');
    await userEvent.type(field('原单据编号'), 'PO-2024-7');
    await userEvent.type(field('备注'), '三月运费');
    await userEvent.type(debit(1), '1234.56');
    await userEvent.type(credit(2), '1234.56');
    expect(screen.getByTestId('capital-total')).toHaveTextContent('壹仟贰佰叁拾肆元伍角陆分');
    await userEvent.click(screen.getByRole('button', { name: '暂存' }));
    await waitFor(() => expect(service.callsTo('POST', VOUCHERS)).toHaveLength(1));
    expect(service.callsTo('POST', VOUCHERS)[0].body).toMatchObject({ attachmentCount: 3, originalDocNo: 'PO-2024-7', remark: '三月运费' });
  });
});

describe('a stored voucher: reversal, copy, paging and printing', { timeout: 20_000 }, () => {
  it.each([
    { status: 1, reversedById: null, offered: false },
    { status: 2, reversedById: null, offered: false },
    { status: 3, reversedById: null, offered: true },
    { status: 3, reversedById: '50', offered: false },
  ])('offers 红冲 for status $status (reversed by $reversedById): $offered', async ({ status, reversedById, offered }) => {
    service.on('GET', `${VOUCHERS}/41`, json({ ...storedVoucher(status), reversedById, reversedByLabel: reversedById ? '记-020' : null }));
    await openEditor('/accounting/vouchers/create?voucherId=41');
    await waitFor(() => expect(field('凭证号').value).toBe('012'));
    expect(screen.queryByRole('button', { name: '红冲' }) !== null).toBe(offered);
    if (reversedById) expect(screen.getByText('已被 记-020 冲销')).toBeInTheDocument();
  });

  it('reverses a posted voucher after asking, and opens the reversal', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    const reversal = { ...storedVoucher(1), voucherId: '55', voucherNo: '019', remark: '冲销 记-012' };
    service.on('POST', `${VOUCHERS}/reverse`, json(reversal, 201));
    service.on('GET', `${VOUCHERS}/55`, json(reversal));
    await openStored(3);
    await userEvent.click(screen.getByRole('button', { name: '红冲' }));
    expect(confirm).toHaveBeenCalledWith('红冲会在当前会计期间生成一张金额相反的凭证，确定红冲 记-012 吗？');
    expect(service.callsTo('POST', `${VOUCHERS}/reverse`)[0].body).toEqual({ voucherId: '41' });
    expect(await screen.findByText('已生成红冲凭证 记-019，审核过账后生效')).toBeInTheDocument();
    await waitFor(() => expect(field('凭证号').value).toBe('019'));
    expect(field('备注').value).toBe('冲销 记-012');
  });

  it('copies a voucher into a new draft: its lines without their entries, a new number, nothing stored', async () => {
    service.on('POST', VOUCHERS, json({ voucherId: '60', voucherNo: '006' }, 201));
    await openStored(3);
    await userEvent.click(screen.getByRole('button', { name: '复制为新凭证' }));
    await waitFor(() => expect(field('凭证号').value).toBe('006'));
    expect(screen.getByRole('heading', { level: 1, name: '凭证录入' })).toBeInTheDocument();
    expect(summary(1).value).toBe('平台回款');
    expect(credit(1).value).toBe('300.00');
    await userEvent.click(screen.getByRole('button', { name: '暂存' }));
    await waitFor(() => expect(service.callsTo('POST', VOUCHERS)).toHaveLength(1));
    const sent = service.callsTo('POST', VOUCHERS)[0].body as { voucherId: unknown; entries: object[] };
    expect(sent.voucherId).toBeNull();
    expect(sent.entries.every((entry) => !('entryId' in entry))).toBe(true);
    expect(service.callsTo('PUT', VOUCHERS)).toEqual([]);
  });

  it('pages to the previous and next voucher, and asks first when input would be lost', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    service.on('GET', `${VOUCHERS}/neighbours`, json({ previousId: '40', nextId: null }));
    service.on('GET', `${VOUCHERS}/40`, json({ ...storedVoucher(1), voucherId: '40', voucherNo: '011' }));
    await openStored(1);
    await waitFor(() => expect(screen.getByRole('button', { name: '上一张凭证' })).toBeEnabled());
    expect(screen.getByRole('button', { name: '下一张凭证' })).toBeDisabled();
    await userEvent.type(summary(3), '补记');
    await userEvent.click(screen.getByRole('button', { name: '上一张凭证' }));
    expect(confirm).toHaveBeenCalled();
    expect(field('凭证号').value).toBe('012');
    confirm.mockReturnValue(true);
    await userEvent.click(screen.getByRole('button', { name: '上一张凭证' }));
    await waitFor(() => expect(field('凭证号').value).toBe('011'));
  });

  it('prints only what is saved', async () => {
    const print = vi.spyOn(window, 'print').mockImplementation(() => undefined);
    await openStored(1);
    await userEvent.type(summary(3), '补记');
    await userEvent.click(screen.getByRole('button', { name: '打印' }));
    expect(await screen.findByText('请先保存凭证再打印')).toBeInTheDocument();
    expect(print).not.toHaveBeenCalled();
  });
});

describe('voucher entry: lines on a subject kept in a foreign currency', { timeout: 20_000 }, () => {
  const USD_BANK = { id: '8', name: '花旗银行美元户', subjectCode: '100203', parentCode: '1002', level: 2, isLeaf: 1, status: 1 };
  beforeEach(() => {
    service.on('GET', 'finance/accounting/subjects/list', json([...CHART, USD_BANK]));
    service.on('GET', 'finance/accounting/subjectCurrencies', json([{ subjectId: '8', currency: 'USD' }]));
    service.on('GET', `${VOUCHERS}/proposedRate`, json({ currency: 'USD', rate: '7.0891', rateDate: '2024-03-04', own: false }));
  });
  const original = (n: number) => field(`第 ${n} 行原币金额（USD）`);
  const rate = (n: number) => field(`第 ${n} 行汇率`);

  it('proposes the day’s rate, books original × rate to the cent and sends both with the line', async () => {
    await openNew();
    await userEvent.type(subject(1), '100203');
    await userEvent.keyboard('{Enter}');
    await waitFor(() => expect(rate(1).value).toBe('7.0891'));
    expect(service.callsTo('GET', `${VOUCHERS}/proposedRate`)[0].url).toMatch(/currency=USD&date=\d{4}-\d{2}-\d{2}/);
    expect(screen.queryByLabelText('第 2 行汇率')).toBeNull();

    fireEvent.change(original(1), { target: { value: '15.79' } });
    expect(debit(1).value).toBe('111.94');
    // A rate typed over the proposal recomputes the yuan on the same side.
    fireEvent.change(rate(1), { target: { value: '7.1' } });
    expect(debit(1).value).toBe('112.11');

    await userEvent.type(subject(2), '6001');
    await userEvent.keyboard('{Enter}');
    fireEvent.change(credit(2), { target: { value: '112.11' } });
    service.on('POST', VOUCHERS, json({ ...storedVoucher(), voucherId: '77' }));
    await userEvent.click(screen.getAllByRole('button', { name: '保存' })[0]);
    await waitFor(() => expect(service.callsTo('POST', VOUCHERS)).toHaveLength(1));
    const sent = (service.callsTo('POST', VOUCHERS)[0].body as { entries: Record<string, unknown>[] }).entries;
    expect(sent[0]).toMatchObject({ subjectId: '8', debitAmount: 112.11, originalAmount: '15.79', rate: '7.1' });
    expect(sent[1]).not.toHaveProperty('rate');
  });

  it('shows a stored line’s original amount and rate', async () => {
    service.on('GET', `${VOUCHERS}/41`, json({
      ...storedVoucher(3),
      entries: [
        { entryId: 'e1', entryNo: 1, summary: '美元回款', subjectId: '8', subjectName: '花旗银行美元户', debitAmount: 111.94, creditAmount: 0, currency: 'USD', originalAmount: '15.79', rate: '7.0891' },
        { entryId: 'e2', entryNo: 2, summary: '美元回款', subjectId: '5', subjectName: '亚马逊平台应收', debitAmount: 0, creditAmount: 111.94 },
      ],
    }));
    await openEditor('/accounting/vouchers/create?voucherId=41');
    expect(await screen.findByText('USD 15.79 × 7.0891')).toBeInTheDocument();
  });
});
