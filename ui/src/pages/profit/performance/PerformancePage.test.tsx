import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { PerformancePage } from './PerformancePage';

const COUPONS = 'finance/erp/rpt/performance/coupon/list';
const PROMOTIONS = 'finance/erp/rpt/performance/promotions/list';

const coupon = {
  groupname: 'Tovrel Home 北美店',
  marketname: '美国站',
  couponid: 'CPN-A',
  discount_type: 'PERCENT_OFF_LIST_PRICE',
  name: '台灯立减',
  asindetail: [{ asin: 'B000040001', sku: 'TH-LAMP-01-US' }],
  start_date_time: '2026-11-01',
  end_date_time: '2026-11-30',
  currency: 'USD',
  budget: '2000.00',
  budget_spend: '1240.50',
  budget_remaining: '759.50',
  budget_percentage_used: 62.03,
  discount_amount: '15.00',
  total_discount: '1240.50',
  clips: 3120,
  redemptions: 264,
  sales: '7421.36',
  refreshtime: '2026-12-01 10:00:00',
  settlementDiscounts: [{ currency: 'USD', amount: '-14.85', lines: 2 }],
};
const bare = { couponid: 'CPN-B', discount_type: 'BUY_ONE_GET_ONE', asindetail: [] };

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', COUPONS, json({ records: [coupon, bare], total: 95 }));
  service.on('POST', PROMOTIONS, json({ records: [], total: 0 }));
});
afterEach(() => clearTokens());

const render = () => renderPages([{ path: '/profit/performance', element: <PerformancePage /> }], '/profit/performance');
const bodies = (path: string) => service.callsTo('POST', path).map((c) => c.body);
const rowOf = (text: string) => screen.getByText(text).closest('tr')!;

describe('performance page', { timeout: 20_000 }, () => {
  it('shows a coupon with its chip, products, budget bar and settlement discounts, and a bare one with dashes', async () => {
    await render();
    await screen.findByText('CPN-A');
    expect(bodies(COUPONS)).toEqual([{ currentpage: 1, pagesize: 20 }]);
    const full = rowOf('CPN-A');
    expect(within(full).getByText('打折')).toBeInTheDocument();
    expect(full).toHaveTextContent('ASIN: B000040001');
    expect(full).toHaveTextContent('库存: —');
    expect(full).toHaveTextContent('2,000.00 (1,240.50/759.50)');
    expect(within(full).getByRole('progressbar', { name: '预算使用率' })).toHaveAttribute('aria-valuenow', '62.03');
    expect(full).toHaveTextContent('3,120');
    expect(full).toHaveTextContent('($14.85)');
    const empty = rowOf('CPN-B');
    expect(within(empty).queryByText('打折')).toBeNull();
    expect(within(empty).queryByText('折扣价')).toBeNull();
    expect(within(empty).getByRole('progressbar', { name: '预算使用率' })).toHaveAttribute('aria-valuenow', '0');
    expect(within(empty).getAllByRole('cell')[2]).toHaveTextContent(/^—$/);
  });

  it('applies the typed filter with Enter or the query button, trimmed, from page 1', async () => {
    const user = userEvent.setup();
    await render();
    await screen.findByText('CPN-A');
    await user.type(screen.getByRole('textbox', { name: '店铺组' }), ' 12 {Enter}');
    await waitFor(() => expect(bodies(COUPONS).at(-1)).toEqual({ currentpage: 1, pagesize: 20, groupid: '12' }));

    await user.clear(screen.getByRole('textbox', { name: '店铺组' }));
    await user.type(screen.getByRole('textbox', { name: '店铺组' }), '   ');
    await user.type(screen.getByRole('textbox', { name: '搜索' }), 'lamp');
    await user.click(screen.getByRole('button', { name: '清除搜索' }));
    expect(bodies(COUPONS)).toHaveLength(2);
    await user.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(bodies(COUPONS).at(-1)).toEqual({ currentpage: 1, pagesize: 20 }));

    await user.click(screen.getByRole('button', { name: '第 5 页' }));
    await waitFor(() => expect(bodies(COUPONS).at(-1)).toEqual({ currentpage: 5, pagesize: 20 }));
    await user.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(bodies(COUPONS).at(-1)).toEqual({ currentpage: 1, pagesize: 20 }));
  });

  it('keeps each tab to its own filter and starts a tab afresh when it is shown again', async () => {
    const user = userEvent.setup();
    await render();
    await screen.findByText('CPN-A');
    await user.type(screen.getByRole('textbox', { name: '站点' }), 'ATVPDKIKX0DER{Enter}');
    await waitFor(() => expect(bodies(COUPONS).at(-1)).toMatchObject({ marketplaceid: 'ATVPDKIKX0DER' }));
    await user.click(screen.getByRole('tab', { name: '促销' }));
    await waitFor(() => expect(bodies(PROMOTIONS)).toEqual([{ currentpage: 1, pagesize: 20 }]));
    expect(screen.getByRole('textbox', { name: '站点' })).toHaveValue('');
    await user.click(screen.getByRole('tab', { name: '优惠券' }));
    await waitFor(() => expect(bodies(COUPONS).at(-1)).toEqual({ currentpage: 1, pagesize: 20 }));
    expect(screen.getByRole('textbox', { name: '站点' })).toHaveValue('');
  });

  it.each([
    { answer: () => json({ message: '店铺组不存在' }, 400), banner: '店铺组不存在' },
    { answer: () => Promise.reject(new TypeError('Failed to fetch')), banner: '优惠券数据加载失败' },
  ])('empties the table and shows "$banner" when a load fails', async ({ answer, banner }) => {
    await render();
    await screen.findByText('CPN-A');
    service.on('POST', COUPONS, answer as never);
    fireEvent.keyDown(screen.getByRole('textbox', { name: '搜索' }), { key: 'Enter' });
    expect(await screen.findByRole('alert')).toHaveTextContent(banner);
    expect(screen.queryByText('CPN-A')).toBeNull();
  });
});
