import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { SubjectsPage } from './SubjectsPage';

const SUBJECTS = 'finance/accounting/subjects';
const subject = (code: string, parentCode: string, subjectLevel: number, subjectType = 1) => ({
  subjectId: `id-${code}`,
  subjectCode: code,
  subjectName: `科目${code}`,
  subjectLevel,
  parentCode,
  subjectType,
  direction: 1,
  isLeaf: 1,
  status: 1,
});
// The service's list for the tab; a stray subject of another type shows what a forced drop does.
const chart = [subject('1001', '0', 1), subject('100101', '1001', 2), subject('1002', '0', 1), subject('2202', '0', 1, 2)];

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', `${SUBJECTS}/list`, json(chart));
  service.on('PUT', SUBJECTS, json({}));
  vi.spyOn(window, 'confirm').mockReturnValue(true);
});
afterEach(() => {
  toast.dismiss();
  clearTokens();
  vi.restoreAllMocks();
});

const render = async () => {
  const view = await renderPages([{ path: '/accounting/subjects', element: <SubjectsPage /> }], '/accounting/subjects');
  await screen.findByText('科目100101');
  return view;
};
const row = (code: string) => document.querySelector(`tr[data-subject="${code}"]`)!;
const drag = (from: string, to: string) => {
  const dataTransfer = { setData: vi.fn(), effectAllowed: '', dropEffect: '' };
  fireEvent.dragStart(row(from), { dataTransfer });
  fireEvent.dragOver(row(to), { dataTransfer });
  fireEvent.drop(row(to), { dataTransfer });
};

describe('subjects page', { timeout: 20_000 }, () => {
  it('asks for the type filter and leaves each empty filter out', async () => {
    await render();
    const query = new URL(service.callsTo('GET', `${SUBJECTS}/list`)[0].url).searchParams;
    expect(Object.fromEntries(query)).toEqual({ subjectType: '1', status: '1' });
  });

  it('writes the standard chart keeping the statement formats unless a standard is chosen', async () => {
    service.on('GET', `${SUBJECTS}/init/current`, json({ added: 0 }));
    const user = userEvent.setup();
    await render();
    await user.click(screen.getByRole('button', { name: '初始化标准科目' }));
    await waitFor(() => expect(service.callsTo('GET', `${SUBJECTS}/init/current`)).toHaveLength(1));
    await user.selectOptions(screen.getByLabelText('报表格式'), 'SMALL_BUSINESS');
    await user.click(screen.getByRole('button', { name: '初始化标准科目' }));
    await waitFor(() => expect(service.callsTo('GET', `${SUBJECTS}/init/current`)).toHaveLength(2));
    const standards = service.callsTo('GET', `${SUBJECTS}/init/current`).map((c) => new URL(c.url).searchParams.get('standard'));
    expect(standards).toEqual([null, 'SMALL_BUSINESS']);
  });

  it('moves a dragged row under the row it is dropped on, one level below it', async () => {
    await render();
    drag('100101', '1002');
    expect(window.confirm).toHaveBeenCalledWith('将「科目100101」移动到「科目1002」之下?');
    await waitFor(() => expect(service.callsTo('PUT', SUBJECTS)).toHaveLength(1));
    expect(service.callsTo('PUT', SUBJECTS)[0].body).toMatchObject({ subjectId: 'id-100101', parentCode: '1002', subjectLevel: 2 });
    await screen.findByText('已更新父级科目');
  });

  it.each([
    { why: 'on its current parent', from: '100101', to: '1001', warning: null },
    { why: 'on itself', from: '1001', to: '1001', warning: null },
    { why: 'across types', from: '1001', to: '2202', warning: '科目类型不一致,不能跨类型移动' },
    { why: 'into its own child', from: '1001', to: '100101', warning: '不能移动到自身后代节点下' },
  ])('sends nothing for a drop $why', async ({ from, to, warning }) => {
    await render();
    drag(from, to);
    if (warning) await screen.findByText(warning);
    expect(window.confirm).not.toHaveBeenCalled();
    expect(service.callsTo('PUT', SUBJECTS)).toHaveLength(0);
  });

  it('collapses and expands the tree from the header', async () => {
    await render();
    await userEvent.click(screen.getByRole('button', { name: '全部折叠' }));
    expect(screen.queryByText('科目100101')).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: '全部展开' }));
    expect(screen.getByText('科目100101')).toBeInTheDocument();
  });

  it('turns rule-made codes on with only its own switch, leaving the voucher settings as they are', async () => {
    const SETTINGS = 'finance/accounting/vouchers/settings';
    const stored = { separatePreparerReviewer: true, subjectCodeFromRule: false, voucherNoFromRule: true };
    service.on('GET', SETTINGS, json(stored), json({ ...stored, subjectCodeFromRule: true }));
    service.on('PUT', SETTINGS, json({ ...stored, subjectCodeFromRule: true }));
    await render();
    expect(service.callsTo('GET', SETTINGS)).toEqual([]);
    await userEvent.click(screen.getByRole('button', { name: '科目设置' }));
    const fromRule = await screen.findByRole('checkbox', { name: /科目编码留空时按编码规则生成/ });
    await waitFor(() => expect(fromRule).toBeEnabled());
    expect(fromRule).not.toBeChecked();
    await userEvent.click(fromRule);
    await waitFor(() => expect(service.callsTo('PUT', SETTINGS)).toHaveLength(1));
    expect(service.callsTo('PUT', SETTINGS)[0].body).toEqual({ subjectCodeFromRule: true });
    await waitFor(() => expect(fromRule).toBeChecked());
    expect(await screen.findByText('科目设置已保存')).toBeInTheDocument();
  });

  it('keeps a leaf in the currency typed in its dialog, and says so when the service refuses it', async () => {
    const CURRENCIES = 'finance/accounting/subjectCurrencies';
    service.on('GET', `${SUBJECTS}/id-100101`, json(subject('100101', '1001', 2)));
    service.on('GET', CURRENCIES, json([]));
    service.on('PUT', CURRENCIES, json({ subjectId: 'id-100101', currency: 'USD' }), json({ message: '科目 100101 已有分录，不能再更改核算币种' }, 409));
    await render();
    const edit = async () => {
      await userEvent.click(within(row('100101') as HTMLElement).getByRole('button', { name: '修改' }));
      return screen.findByRole('dialog', { name: '修改会计科目' });
    };
    let dialog = await edit();
    await userEvent.type(within(dialog).getByLabelText('核算币种'), 'usd');
    await userEvent.click(within(dialog).getByRole('button', { name: '确定' }));
    await waitFor(() => expect(service.callsTo('PUT', CURRENCIES)).toHaveLength(1));
    expect(service.callsTo('PUT', CURRENCIES)[0].body).toEqual({ subjectId: 'id-100101', currency: 'USD' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    dialog = await edit();
    await userEvent.type(within(dialog).getByLabelText('核算币种'), 'EUR');
    await userEvent.click(within(dialog).getByRole('button', { name: '确定' }));
    expect(await screen.findByText('科目 100101 已有分录，不能再更改核算币种')).toBeInTheDocument();
    expect(screen.getByRole('dialog', { name: '修改会计科目' })).toBeInTheDocument();
  });
});
