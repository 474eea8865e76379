import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import type { FundBookLinks, FundCheck } from './fundBooksApi';
import { FundBooksPage } from './FundBooksPage';

const BASE = 'finance/erp/fund-books';
const links: FundBookLinks = {
  accounts: [
    { kind: 'fund', id: '1', name: '招商银行基本户', accountNo: '', currency: 'CNY', subject: null, proposed: { id: '12', code: '100202', name: '招商银行一般户' } },
    { kind: 'platform', id: '1', name: 'WorldFirst 美元账户', accountNo: '', currency: 'USD', subject: { id: '13', code: '100203', name: '中国银行美元户' }, proposed: null },
  ],
  moneySubjects: [
    { id: '11', code: '100201', name: '工商银行基本户', currency: 'CNY' },
    { id: '12', code: '100202', name: '招商银行一般户', currency: 'CNY' },
    { id: '13', code: '100203', name: '中国银行美元户', currency: 'USD' },
  ],
};
const check: FundCheck = {
  month: '2026-11',
  end: '2026-11-30',
  disagreeing: 1,
  unbooked: 2,
  accounts: [
    {
      accountId: '1', accountName: '招商银行基本户', currency: 'CNY', journalBalance: '1500.00',
      subject: { id: '12', code: '100202', name: '招商银行一般户' }, subjectBalance: '1200.00', subjectOriginalBalance: null,
      unpostedMovement: '0.00', difference: '300.00', agrees: false, unbookedCount: 2,
      unbooked: [
        { kind: 'payment', ref: 'QK1', number: 'QK1', day: '2026-11-20', direction: 'out', amount: '100.00' },
        { kind: 'journal', ref: '7', number: '其他收入', day: '2026-11-21', direction: 'in', amount: '400.00' },
      ],
    },
  ],
};

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', `${BASE}/links`, json(links));
  service.on('POST', `${BASE}/links`, json(links));
  service.on('GET', `${BASE}/check`, json(check));
  service.on('GET', `${BASE}/settings`, json({ voucherTiming: 'document' }));
});
afterEach(() => {
  clearTokens();
  toast.dismiss();
});

const render = async () => {
  await renderPages([{ path: '/funds/books', element: <FundBooksPage /> }], '/funds/books');
  await screen.findByLabelText('招商银行基本户 的会计科目');
};

describe('funds against books page', { timeout: 20_000 }, () => {
  it('offers only subjects in the account currency and saves only what changed', async () => {
    await render();
    const yuan = screen.getByLabelText('招商银行基本户 的会计科目');
    expect(within(yuan).getAllByRole('option').map((o) => o.textContent)).toEqual(['未关联', '100201 工商银行基本户', '100202 招商银行一般户']);
    const dollars = screen.getByLabelText('WorldFirst 美元账户 的会计科目');
    expect(dollars).toHaveValue('13');

    const save = screen.getByRole('button', { name: '保存关联' });
    expect(save).toBeDisabled();
    await userEvent.click(screen.getByRole('button', { name: '采用建议科目' }));
    expect(screen.getByLabelText('招商银行基本户 的会计科目')).toHaveValue('12');
    await userEvent.click(save);
    expect(service.callsTo('POST', `${BASE}/links`).map((c) => c.body)).toEqual([{ accounts: [{ kind: 'fund', id: '1', subjectId: '12' }] }]);
  });

  it('shows the month difference and names the documents not in the books', async () => {
    await render();
    const table = await screen.findByRole('table', { name: '资金与账簿核对' });
    const row = await within(table).findByRole('row', { name: /招商银行基本户/ });
    expect(row).toHaveTextContent('¥300.00');
    expect(row).toHaveTextContent('2026-11-20 QK1');
    expect(screen.getByText('1 个账户不一致，2 笔单据未入账')).toBeInTheDocument();
    expect(service.callsTo('GET', `${BASE}/check`)[0].url).toMatch(/month=\d{4}-\d{2}/);
  });

  it('switches to booking at month end and generates the month, naming what the books refused', async () => {
    service.on('POST', `${BASE}/settings`, json({ voucherTiming: 'monthEnd' }));
    service.on('POST', `${BASE}/generate`, json({ month: '2026-11', drafted: 3, replaced: 1, kept: 2, unbookable: 1, refused: ['收款 SK1：没有 USD 汇率'] }));
    await render();
    const timing = await screen.findByLabelText('凭证生成方式');
    await screen.findByRole('option', { name: '每张单据即时生成凭证', selected: true });
    await userEvent.selectOptions(timing, 'monthEnd');
    expect(service.callsTo('POST', `${BASE}/settings`).map((c) => c.body)).toEqual([{ voucherTiming: 'monthEnd' }]);
    expect(await screen.findByRole('option', { name: '月末批量生成凭证', selected: true })).toBeInTheDocument();

    const checks = service.callsTo('GET', `${BASE}/check`).length;
    await userEvent.click(screen.getByRole('button', { name: '生成本月资金凭证' }));
    expect(await screen.findByText('已生成 3 张凭证（其中替换未记账的 1 张），保留已审核或已记账的 2 张，1 张单据未能入账')).toBeInTheDocument();
    expect(screen.getByText('以下单据未能入账：收款 SK1：没有 USD 汇率')).toBeInTheDocument();
    const [call] = service.callsTo('POST', `${BASE}/generate`);
    expect(call.body).toEqual({ month: expect.stringMatching(/^\d{4}-\d{2}$/) });
    await waitFor(() => expect(service.callsTo('GET', `${BASE}/check`).length).toBeGreaterThan(checks));
  });
});
