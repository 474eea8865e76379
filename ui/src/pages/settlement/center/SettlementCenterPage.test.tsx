import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { SettlementCenterPage } from './SettlementCenterPage';

const ERP = 'finance/erp';
const summaryRow = (dimension: string | undefined, principal: string) => ({
  dimension,
  orderAmount: 1234,
  sales: 2,
  principal,
  commission: '15',
  fbafee: '8',
  refund: '0',
  setincome: '77',
  income: principal,
  profit: '-1234.5',
});

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on(
    'POST',
    `${ERP}/settlement/getSummaryMonth`,
    json({ times: ['2026-01', '2026-02'], maps: { in_principal: { '2026-01': '1100', '2026-02': 5 }, out_sum: { '2026-01': '-1234.5' } } }),
  );
  service.on('POST', `${ERP}/settlementSummarySkuMonth/list`, json({ records: [summaryRow('TH-LAMP-01', '700'), summaryRow(undefined, '0')], total: 45, totalRow: summaryRow('合计', '9999') }));
  service.on(
    'POST',
    `${ERP}/settlement-transactions/list`,
    json({
      records: [
        { postedDate: '2026-01-06T08:00:00Z', transactionKind: 'Order', amazonOrderId: '111-A', orderId: '111-B', sku: 'S', amount: '1200', currency: 'JPY' },
        { postedDate: '2026-01-07', transactionKind: 'Refund', orderId: '302-C', amount: '-10.5', currency: 'PLN', quantity: 1 },
      ],
      total: 2,
    }),
  );
});
afterEach(() => clearTokens());

const render = () => renderPages([{ path: '/settlement/center', element: <SettlementCenterPage /> }], '/settlement/center');
const bodies = (path: string) => service.callsTo('POST', `${ERP}/${path}`).map((c) => c.body);

describe('settlement centre', { timeout: 20_000 }, () => {
  it('the board opens with an empty body and reloads only on "查询"', async () => {
    await render();
    const table = await screen.findByRole('table', { name: '看板' });
    const january = within(table).getByText('2026-01').closest('tr')!;
    expect(january).toHaveTextContent('¥1,100.00');
    expect(january).toHaveTextContent('(¥1,234.50)');
    expect(within(table).getByText('2026-02').closest('tr')).toHaveTextContent('—');
    expect(bodies('settlement/getSummaryMonth')).toEqual([{}]);

    await userEvent.type(screen.getByLabelText('起始月份'), '2026-01');
    expect(bodies('settlement/getSummaryMonth')).toHaveLength(1);
    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(bodies('settlement/getSummaryMonth')).toEqual([{}, { fromDate: '2026-01' }]));
  });

  it('the summary puts its total first, shows a row without dimension as "—", and a new dimension starts at page 1', async () => {
    await render();
    await userEvent.click(screen.getByRole('tab', { name: '结算汇总' }));
    const table = await screen.findByRole('table', { name: '结算汇总' });
    await within(table).findByText('TH-LAMP-01');
    const rows = within(table).getAllByRole('row').slice(1);
    expect(rows[0]).toHaveTextContent('合计');
    expect(rows[0]).toHaveTextContent('¥9,999.00');
    expect(rows[1]).toHaveTextContent('1,234');
    expect(rows[2].querySelector('td')).toHaveTextContent('—');
    expect(rows[1]).toHaveTextContent('(¥1,234.50)');

    await userEvent.click(screen.getByRole('button', { name: '第 3 页' }));
    await waitFor(() => expect(bodies('settlementSummarySkuMonth/list').at(-1)).toMatchObject({ currentpage: 3 }));
    await userEvent.selectOptions(screen.getByLabelText('汇总维度'), 'owner');
    await waitFor(() => expect(bodies('settlementSummarySkuMonth/list').at(-1)).toEqual({ charttype: 'owner', currentpage: 1, pagesize: 20 }));
  });

  it('transactions show the Amazon order id first and each amount in its own currency; typing filters from page 1', async () => {
    await render();
    await userEvent.click(screen.getByRole('tab', { name: '交易明细' }));
    const table = await screen.findByRole('table', { name: '交易明细' });
    const order = (await within(table).findByText('111-A')).closest('tr')!;
    expect(order).toHaveTextContent('2026-01-06');
    expect(order).toHaveTextContent('¥1,200');
    expect(order).not.toHaveTextContent('111-B');
    expect(within(table).getByText('302-C').closest('tr')).toHaveTextContent('(PLN 10.50)');

    await userEvent.type(screen.getByLabelText('关键词'), 'ab');
    await waitFor(() => expect(bodies('settlement-transactions/list').at(-1)).toEqual({ search: 'ab', page: 1, limit: 20 }));
  });

  it('a settlement is posted once and then offers its voucher', async () => {
    const head = { settlementId: 'S-1', shopName: '北美店', marketplaceCode: 'ATVPDKIKX0DER', periodStart: '2026-01-01', periodEnd: '2026-01-15', depositDate: '2026-01-17', totalAmount: '57.00', currency: 'USD' };
    service.on(
      'POST',
      `${ERP}/settlement/settlements`,
      json({ records: [{ ...head, voucherId: null, voucherLabel: null }], total: 1 }),
      json({ records: [{ ...head, voucherId: '9', voucherLabel: '记-003' }], total: 1 }),
    );
    service.on('POST', `${ERP}/settlement/post`, json({ voucherId: '9', voucherLabel: '记-003' }));
    await render();
    await userEvent.click(screen.getByRole('tab', { name: '结算单' }));
    const row = (await screen.findByText('S-1')).closest('tr')!;
    expect(row).toHaveTextContent('$57.00');
    await userEvent.click(within(row).getByRole('button', { name: '生成凭证' }));
    expect(await screen.findByRole('button', { name: '查看凭证 记-003' })).toBeInTheDocument();
    expect(bodies('settlement/post')).toEqual([{ settlementId: 'S-1' }]);
    await userEvent.type(screen.getByLabelText('搜索结算'), 'S-');
    await waitFor(() => expect(bodies('settlement/settlements').at(-1)).toEqual({ search: 'S-', page: 1, limit: 20, notPosted: false }));
  });

  it('the settlements of a month not yet posted are posted together, each failure named', async () => {
    const head = (id: string, label: string | null) => ({
      settlementId: id, shopName: '北美店', periodStart: '2026-01-01', periodEnd: '2026-01-15', depositDate: '2026-01-17',
      totalAmount: '57.00', currency: 'USD', voucherId: label ? '7' : null, voucherLabel: label,
    });
    service.on('POST', `${ERP}/settlement/settlements`, json({ records: [head('S-1', null), head('S-2', null), head('S-3', '记-001')], total: 3 }));
    service.on(
      'POST',
      `${ERP}/settlement/post-batch`,
      json({ posted: 1, failed: 1, results: [{ settlementId: 'S-1', voucherId: '9', voucherLabel: '记-004' }, { settlementId: 'S-2', error: '结算项“预留金”没有可用的科目（1221）' }] }),
    );
    await render();
    await userEvent.click(screen.getByRole('tab', { name: '结算单' }));
    await userEvent.click(screen.getByLabelText('未生成凭证'));
    await waitFor(() => expect(bodies('settlement/settlements').at(-1)).toEqual({ page: 1, limit: 20, notPosted: true }));
    const table = await screen.findByRole('table');
    // A posted settlement cannot be chosen again, so choosing all takes the two still to post.
    for (const id of ['S-1', 'S-2', 'S-3']) {
      const box = within(within(table).getByText(id).closest('tr')!).queryByRole('checkbox');
      if (box) await userEvent.click(box);
    }
    await userEvent.click(screen.getByRole('button', { name: '生成凭证（2）' }));
    await waitFor(() => expect(bodies('settlement/post-batch')).toEqual([{ settlementIds: ['S-1', 'S-2'] }]));
    expect(await screen.findByText(/S-2: 结算项“预留金”没有可用的科目/)).toBeInTheDocument();
  });

  it.each<[string, { month?: string; notPosted?: boolean; search?: string }, object]>([
    ['the month-end checklist: that month, not yet posted', { month: '2026-11', notPosted: true }, { page: 1, limit: 20, month: '2026-11', notPosted: true }],
    ['a voucher: the settlement it was posted from', { search: 'S-RSV-1' }, { page: 1, limit: 20, search: 'S-RSV-1', notPosted: false }],
  ])('opened from %s, shows the settlement tab filtered to it', async (_, settlementTab, body) => {
    service.on('POST', `${ERP}/settlement/settlements`, json({ records: [], total: 0 }));
    const { router } = await renderPages(
      [
        { path: '/accounting/periods', element: <p>periods</p> },
        { path: '/settlement/center', element: <SettlementCenterPage /> },
      ],
      '/accounting/periods',
    );
    await router.navigate('/settlement/center', { state: { settlementTab } });
    expect(await screen.findByRole('tab', { name: '结算单', selected: true })).toBeInTheDocument();
    await waitFor(() => expect(bodies('settlement/settlements').at(-1)).toEqual(body));
    expect(screen.getByLabelText('未生成凭证')).toHaveProperty('checked', settlementTab.notPosted === true);
  });
});
