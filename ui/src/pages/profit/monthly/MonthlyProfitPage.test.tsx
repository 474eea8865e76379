import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { MonthlyProfitPage } from './MonthlyProfitPage';
import { thisMonth } from '@/components/dateField/dateText';

const BOARD = 'finance/erp/settlement/getSummaryMonth';
const answer = {
  times: ['all', '24-03'],
  maps: {
    in_sum: { '24-03': '1100.00', all: '1100.00' },
    in_principal: { '24-03': '1100.00', all: '1100.00' },
    out_sum: { '24-03': '446.00', all: '446.00' },
    out_advRate: { '24-03': '-3.00', all: '13.09' },
  },
  localName: ['房租水电'],
  localmaps: { 房租水电: { '24-03': '18000.00', all: '18000.00' } },
};

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
});
afterEach(() => clearTokens());

const render = () => renderPages([{ path: '/profit/monthly', element: <MonthlyProfitPage /> }], '/profit/monthly');
const bodies = () => service.callsTo('POST', BOARD).map((c) => c.body);

describe('monthly profit page', { timeout: 20_000 }, () => {
  it('loads this month in yuan by settlement date, then reloads only on "查询" with the filters as chosen', async () => {
    service.on('POST', BOARD, json(answer));
    await render();
    const table = await screen.findByRole('table', { name: '利润月报' });
    expect(within(table).getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['收支项目', '2024-03', '合计']);
    expect(within(table).getByRole('rowheader', { name: '收入' }).closest('tr')).toHaveClass('text-danger');
    expect(within(table).getByRole('rowheader', { name: '支出' }).closest('tr')).toHaveClass('text-success');
    expect(within(table).getByRole('rowheader', { name: '广告费用占销售额比率' }).closest('tr')).toHaveTextContent('(3.00)%13.09%');
    expect(within(table).getByRole('rowheader', { name: '本地费用' }).closest('tr')).toHaveTextContent('（除头程费用其他费用与店铺无关）');
    expect(within(table).getByRole('rowheader', { name: '房租水电' }).closest('tr')).toHaveTextContent('18,000.00');
    expect(bodies()).toEqual([{ currency: 'CNY', datetype: '', fromDate: thisMonth(), endDate: thisMonth() }]);

    const user = userEvent.setup();
    await user.selectOptions(screen.getByRole('combobox', { name: '币种' }), '站点币种');
    await user.selectOptions(screen.getByRole('combobox', { name: '日期类型' }), '转账日期');
    expect(bodies()).toHaveLength(1);
    await user.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(bodies()).toHaveLength(2));
    expect(bodies()[1]).toMatchObject({ currency: 'market', datetype: 'acc' });
  });

  it('names a built-in journal item among the local fees in English', async () => {
    service.on('POST', BOARD, json(answer));
    await renderPages([{ path: '/profit/monthly', element: <MonthlyProfitPage /> }], '/profit/monthly', { language: 'en-US' });
    const table = await screen.findByRole('table', { name: 'Monthly Profit Report' });
    expect(within(table).getByRole('rowheader', { name: 'Rent & utilities' }).closest('tr')).toHaveTextContent('18,000.00');
  });

  it('shows the no-data text when the answer has no sales row', async () => {
    service.on('POST', BOARD, json({ times: ['all', '24-03'], maps: { out_sum: { all: '1.00' } } }));
    await render();
    expect(await screen.findByText('没有找到相关数据哦！')).toBeInTheDocument();
    expect(screen.queryByRole('table')).toBeNull();
  });

  it.each([
    { name: "the service's message", reply: () => json({ message: '按站点币种只能查看一种币种的月份' }, 400), banner: '按站点币种只能查看一种币种的月份' },
    {
      name: 'the fallback when the service was never reached',
      reply: (): Response => {
        throw new TypeError('Failed to fetch');
      },
      banner: '月度结算加载失败',
    },
  ])('a failed load empties the report and shows $name, and the next query clears it', async ({ reply, banner }) => {
    service.on('POST', BOARD, reply, json(answer));
    await render();
    expect(await screen.findByRole('alert')).toHaveTextContent(banner);
    expect(screen.getByText('没有找到相关数据哦！')).toBeInTheDocument();
    await userEvent.setup().click(screen.getByRole('button', { name: '查询' }));
    expect(await screen.findByRole('table', { name: '利润月报' })).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
