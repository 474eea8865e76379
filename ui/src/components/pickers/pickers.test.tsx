import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { AccountPicker } from './AccountPicker';
import { AuxiliaryItemPicker } from './AuxiliaryItemPicker';
import { SubjectPicker, subjectLabel } from './SubjectPicker';

const accounts = [
  { id: 7, name: '招商银行基本户', accountNo: '6225 0001', bankName: '招商银行' },
  { id: 8, name: 'PingPong USD', accountNo: '', bankName: null },
];

beforeEach(() => storeTokens(fakeTokens(), undefined, false));
afterEach(() => {
  clearTokens();
});

describe('list pickers', () => {
  it('two pickers on one page load the list once, and picking hands over the id as text and the item', async () => {
    const service = installFakeFetch();
    service.on('GET', 'finance/erp/account/getAccountAll', json({ rows: accounts }));
    const onChange = vi.fn();
    await renderWithI18n(
      <>
        <AccountPicker value={null} onChange={onChange} label="付款账户" />
        <AccountPicker value={null} onChange={() => {}} label="收款账户" />
      </>,
    );
    expect(service.calls).toHaveLength(0);

    await userEvent.click(screen.getByRole('combobox', { name: '付款账户' }));
    const listbox = await screen.findByRole('listbox');
    expect(within(listbox).getAllByRole('option').map((o) => o.textContent)).toEqual(['招商银行基本户6225 0001 · 招商银行', 'PingPong USD']);
    await userEvent.click(within(listbox).getByText('PingPong USD'));
    expect(onChange).toHaveBeenCalledWith('8', accounts[1]);

    await userEvent.click(screen.getByRole('combobox', { name: '收款账户' }));
    await screen.findByRole('listbox');
    expect(service.callsTo('GET', 'finance/erp/account/getAccountAll')).toHaveLength(1);
  });

  it('offers only leaf subjects where a voucher line needs one, yet still names a parent already set', async () => {
    const subjects = [
      { id: 1, name: '银行存款', subjectCode: '1002', level: 1, isLeaf: 0 },
      { id: 2, name: '招商银行', subjectCode: '100201', level: 2, isLeaf: 1 },
      { id: 3, name: '库存现金', subjectCode: '1001', level: 1, isLeaf: 1 },
    ];
    installFakeFetch().on('GET', 'finance/accounting/subjects/list', json(subjects));
    await renderWithI18n(
      <>
        <SubjectPicker value="1" onChange={() => {}} label="行科目" leafOnly />
        <SubjectPicker value={null} onChange={() => {}} label="筛选科目" />
      </>,
    );
    const lineField = screen.getByRole('combobox', { name: '行科目' });
    await waitFor(() => expect(lineField).toHaveValue('1002 银行存款'));

    await userEvent.click(lineField);
    const leaves = await screen.findByRole('listbox');
    expect(within(leaves).getAllByRole('option').map((o) => o.textContent)).toEqual(['\u3000100201 招商银行100201', '1001 库存现金1001']);
    await userEvent.keyboard('{Escape}');

    await userEvent.click(screen.getByRole('combobox', { name: '筛选科目' }));
    expect(within(await screen.findByRole('listbox')).getAllByRole('option')).toHaveLength(3);
  });

  it('narrows the list to labels holding the typed text', async () => {
    installFakeFetch().on('GET', 'finance/erp/account/getAccountAll', json(accounts));
    await renderWithI18n(<AccountPicker value={null} onChange={() => {}} />);
    await userEvent.type(screen.getByRole('combobox', { name: '账户' }), 'pingpong');
    await waitFor(() => expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['PingPong USD']));
  });

  it('shows a failed load under the field and tries again on the next opening', async () => {
    const service = installFakeFetch();
    service.on('GET', 'finance/erp/account/getAccountAll', json({ message: '账户服务不可用' }, 503), json(accounts));
    await renderWithI18n(<AccountPicker value={null} onChange={() => {}} />);
    const field = screen.getByRole('combobox', { name: '账户' });
    await userEvent.click(field);
    expect(await screen.findByRole('alert')).toHaveTextContent('账户服务不可用');
    expect(field).toHaveAttribute('aria-invalid', 'true');

    await userEvent.keyboard('{Escape}');
    await userEvent.click(field);
    await waitFor(() => expect(screen.getAllByRole('option')).toHaveLength(2));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('loads another list when the auxiliary type changes', async () => {
    const service = installFakeFetch();
    service.on('GET', 'finance/accounting/auxiliary-items/list', (call) =>
      json([{ id: call.url.endsWith('typeId=1') ? 'c1' : 'p1', name: call.url.endsWith('typeId=1') ? '客户甲' : '项目乙' }]),
    );
    const { rerender, i18n } = await renderWithI18n(<AuxiliaryItemPicker typeId={1} value={null} onChange={() => {}} />);
    await userEvent.click(screen.getByRole('combobox'));
    expect(await screen.findByText('客户甲')).toBeInTheDocument();
    await userEvent.keyboard('{Escape}');

    rerender(
      <I18nextProvider i18n={i18n}>
        <AuxiliaryItemPicker typeId={2} value={null} onChange={() => {}} />
      </I18nextProvider>,
    );
    await userEvent.click(screen.getByRole('combobox'));
    expect(await screen.findByText('项目乙')).toBeInTheDocument();
    expect(screen.queryByText('客户甲')).toBeNull();
    expect(service.callsTo('GET', 'finance/accounting/auxiliary-items/list').map((c) => c.url.split('?')[1])).toEqual(['typeId=1', 'typeId=2']);
  });
});

describe('subject labels', () => {
  it.each([
    { item: { id: 1, name: '库存现金', subjectCode: '1001', level: 1 }, label: '1001 库存现金' },
    { item: { id: 2, name: '美元户', subjectCode: '100201', level: 3 }, label: '\u3000\u3000100201 美元户' },
    { item: { id: 3, name: '无编码', level: null }, label: '无编码' },
  ])('$label', ({ item, label }) => expect(subjectLabel(item)).toBe(label));
});
