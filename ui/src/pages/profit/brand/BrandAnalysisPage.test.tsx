import { screen, waitFor, within } from '@testing-library/react';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { BrandAnalysisPage } from './BrandAnalysisPage';

const BASE = 'finance/erp/brand-analysis';

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on(
    'POST',
    `${BASE}/list`,
    json({
      records: [
        { brand: 'Nordic', skuCount: 1200, orderCount: 34567, income: '150000.00', expense: '49.50', profit: '149950.50' },
        { brand: '', orderCount: 2, income: '75.71', expense: '80.00', profit: '-4.29' },
      ],
      total: 2,
    }),
  );
  service.on('POST', `${BASE}/summary`, json({ income: '150075.71', expense: '129.50', profit: '149946.21', brandCount: 2 }));
});
afterEach(() => {
  clearTokens();
  toast.dismiss();
});

const render = () => renderPages([{ path: '/profit/brand-analysis', element: <BrandAnalysisPage /> }], '/profit/brand-analysis');
const card = (name: string) => screen.getByRole('group', { name });
const cells = (row: HTMLElement) => within(row).getAllByRole('cell').map((c) => c.textContent);

describe('brand analysis page', { timeout: 20_000 }, () => {
  it('shows each brand in dollars, a dash for no brand and 0 for a missing count', async () => {
    await render();
    const nordic = (await screen.findByText('Nordic')).closest('tr')!;
    expect(cells(nordic)).toEqual(['Nordic', '1200', '34567', '$150,000.00', '$49.50', '$149,950.50']);
    const unbranded = screen.getByText('—').closest('tr')!;
    expect(cells(unbranded)).toEqual(['—', '0', '2', '$75.71', '$80.00', '($4.29)']);
    expect(card('收入')).toHaveTextContent('$150,075.71');
    expect(card('支出')).toHaveTextContent('$129.50');
    expect(card('利润')).toHaveTextContent('$149,946.21');
    expect(card('品牌数')).toHaveTextContent('2');
    expect(service.callsTo('POST', `${BASE}/list`)[0].body).toEqual({ page: 1, limit: 20 });
  });

  it('shows the defaults for a null summary and the empty text for no brands', async () => {
    service.on('POST', `${BASE}/list`, json({ records: [] }));
    service.on('POST', `${BASE}/summary`, json(null));
    await render();
    await waitFor(() => expect(screen.getByText('暂无品牌数据')).toBeInTheDocument());
    for (const name of ['收入', '支出', '利润']) expect(card(name)).toHaveTextContent('$0.00');
    expect(card('品牌数')).toHaveTextContent(/^品牌数0$/);
  });
});
