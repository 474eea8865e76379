import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { FeeSourceReportPage } from './FeeSourceReportPage';

const BASE = 'finance/erp/fee-source-report';
const records = [
  { transactionType: 'Order / ItemFees / Commission', cnt: 12345, avg: '-1.50', total: '-18517.50' },
  { transactionType: 'ServiceFee / Cost of Advertising', cnt: 1, avg: '-12.30', total: '-12.30' },
  { transactionType: '', cnt: 2, avg: '0.50', total: '1.00' },
];
const summary = {
  totalFee: '-18528.80',
  totalIncome: '90210.00',
  txCount: 12348,
  top: [
    { transactionType: 'Order / ItemFees / Commission', total: '-18517.50' },
    { transactionType: 'ServiceFee / Cost of Advertising', total: '-12.30' },
  ],
};

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', `${BASE}/list`, json({ records, total: 45 }));
  service.on('POST', `${BASE}/summary`, json(summary));
});
afterEach(() => {
  clearTokens();
  toast.dismiss();
});

const render = () => renderPages([{ path: '/profit/fee-source-report', element: <FeeSourceReportPage /> }], '/profit/fee-source-report');
const card = (name: string) => screen.getByRole('group', { name });
const mainTable = () => screen.getByRole('table', { name: '亚马逊费用源报告' });
const topTable = () => screen.getByRole('table', { name: '费用来源 Top' });
const listBodies = () => service.callsTo('POST', `${BASE}/list`).map((c) => c.body);

describe('fee source report page', { timeout: 20_000 }, () => {
  it('shows the totals, the largest sources and each source in dollars, counts without separators', async () => {
    await render();
    const commission = (await within(mainTable()).findByText('Order / ItemFees / Commission')).closest('tr')!;
    expect(commission).toHaveTextContent('12345');
    expect(commission).toHaveTextContent('($1.50)');
    expect(commission).toHaveTextContent('($18,517.50)');
    expect(within(mainTable()).getByText('ServiceFee / Cost of Advertising').closest('tr')).toHaveTextContent('($12.30)');
    const blank = within(mainTable()).getByText('—').closest('tr')!;
    expect(blank).toHaveTextContent('$1.00');

    expect(card('费用合计')).toHaveTextContent('($18,528.80)');
    expect(card('收入合计')).toHaveTextContent('$90,210.00');
    expect(card('费用行数')).toHaveTextContent('12348');
    const topRows = within(topTable()).getAllByRole('row').slice(1);
    expect(topRows.map((r) => r.textContent)).toEqual(['Order / ItemFees / Commission($18,517.50)', 'ServiceFee / Cost of Advertising($12.30)']);
    expect(within(topTable()).queryByRole('navigation')).not.toBeInTheDocument();

    expect(listBodies()).toEqual([{ page: 1, limit: 20 }]);
    expect(service.callsTo('POST', `${BASE}/summary`)[0].body).toEqual({});
  });

  it('shows zeros and the empty text when the summary is null and the list not a list', async () => {
    service.on('POST', `${BASE}/list`, json({ records: 'none' }));
    service.on('POST', `${BASE}/summary`, json(null));
    await render();
    await waitFor(() => expect(within(mainTable()).getByText('暂无费用数据')).toBeInTheDocument());
    expect(card('费用合计')).toHaveTextContent('$0.00');
    expect(card('收入合计')).toHaveTextContent('$0.00');
    expect(card('费用行数')).toHaveTextContent(/^费用行数0$/);
    expect(within(topTable()).getByText('暂无费用数据')).toBeInTheDocument();
  });

  it('loads another page on demand; a failed load empties the list and keeps the cards, the top list and the pager', async () => {
    await render();
    await within(mainTable()).findByText('ServiceFee / Cost of Advertising');
    service.on('POST', `${BASE}/list`, json({ message: '没有 EUR 在 2023-03-04 或之前 7 天内的汇率，无法换算' }, 409));
    await userEvent.click(screen.getByRole('button', { name: '第 2 页' }));
    expect(await screen.findByText(/没有 EUR 在 2023-03-04/)).toBeInTheDocument();
    expect(listBodies().at(-1)).toEqual({ page: 2, limit: 20 });
    await waitFor(() => expect(within(mainTable()).getByText('暂无费用数据')).toBeInTheDocument());
    expect(card('费用合计')).toHaveTextContent('($18,528.80)');
    expect(within(topTable()).getByText('Order / ItemFees / Commission')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '第 3 页' })).toBeInTheDocument();

    service.on('POST', `${BASE}/list`, json({ records: [records[1]], total: 45 }));
    await userEvent.click(screen.getByRole('button', { name: '第 3 页' }));
    expect(await within(mainTable()).findByText('ServiceFee / Cost of Advertising')).toBeInTheDocument();
    expect(listBodies().at(-1)).toEqual({ page: 3, limit: 20 });
  });
});
