import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { LANGUAGE_STORAGE_KEY } from '@/core/i18n/languages';
import { installFakeFetch, json, text, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { ExchangeRatePage } from './ExchangeRatePage';

const RATE = 'finance/erp/exchangeRate';
const rows = [
  { id: '', symbol: '$', name: 'USD', price: '7.1', myprice: null, utctime: '2026-03-05 00:00:00' },
  { id: '31', symbol: '€', name: 'EUR', price: '7.8', myprice: '7.75', utctime: '2026-03-05 09:30:00' },
];

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', `${RATE}/getMyCurrencyRate`, json(rows));
  service.on('POST', `${RATE}/saveMyCurrencyRate`, new Response(null, { status: 204 }));
});
afterEach(() => {
  // The toast store outlives each test's page; a notice left over must not answer the next test.
  toast.dismiss();
  clearTokens();
  localStorage.removeItem(LANGUAGE_STORAGE_KEY);
  vi.restoreAllMocks();
});

const render = async (language?: string) => {
  await renderPages([{ path: '/recon/exchange-rate', element: <ExchangeRatePage /> }], '/recon/exchange-rate', { language });
  await screen.findByText('USD');
};
const rowOf = (code: string) => screen.getByText(code).closest('tr')!;
const loads = () => service.callsTo('GET', `${RATE}/getMyCurrencyRate`).length;
/** The row's rate button: its own rate or "设置", then the pencil. */
const rateButton = (code: string) => within(rowOf(code)).getAllByRole('button')[0];
const saves = () => service.callsTo('POST', `${RATE}/saveMyCurrencyRate`).map((c) => c.body);

async function edit(code: string, typed: string) {
  await userEvent.click(rateButton(code));
  const input = within(rowOf(code)).getByLabelText('我的当前汇率', { selector: 'input' });
  await userEvent.clear(input);
  if (typed) await userEvent.type(input, typed);
  await userEvent.click(within(rowOf(code)).getByRole('button', { name: '确认' }));
}

describe('exchange rate page', { timeout: 20_000 }, () => {
  it('shows the day’s rows with the fixed exchange text, and opens the editor with the rate in force', async () => {
    await render();
    expect(rowOf('USD')).toHaveTextContent('CNY(100元)');
    expect(rateButton('USD')).toHaveTextContent(/^设置\s*✎$/);
    expect(rateButton('EUR')).toHaveTextContent(/^7\.75\s*✎$/);
    await userEvent.click(rateButton('USD'));
    expect(within(rowOf('USD')).getByLabelText('我的当前汇率', { selector: 'input' })).toHaveValue(7.1);
    await userEvent.click(rateButton('EUR'));
    expect(within(rowOf('EUR')).getByLabelText('我的当前汇率', { selector: 'input' })).toHaveValue(7.75);
    expect(within(rowOf('USD')).queryByLabelText('我的当前汇率', { selector: 'input' })).toBeNull();
    const day = service.callsTo('GET', `${RATE}/getMyCurrencyRate`)[0].url;
    expect(day).toMatch(/byday=\d{4}-\d{2}-\d{2}$/);
  });

  it.each(['0', '-1', ''])('refuses "%s" for a currency without its own rate and keeps the editor open', async (typed) => {
    await render();
    await edit('USD', typed);
    expect(await screen.findByText('请输入有效的汇率')).toBeInTheDocument();
    expect(saves()).toEqual([]);
    expect(within(rowOf('USD')).getByLabelText('我的当前汇率', { selector: 'input' })).toBeInTheDocument();
  });

  it('saves a first own rate as both amounts and reloads the day so its id arrives', async () => {
    await render();
    await edit('USD', '7.1');
    await screen.findByText('保存成功');
    expect(saves()[0]).toEqual({ symbol: '$', name: 'USD', price: 7.1, myprice: 7.1, utctime: '2026-03-05 00:00:00', byday: expect.any(String) });
    await waitFor(() => expect(loads()).toBe(2));
  });

  it('changes an own rate in place without reloading', async () => {
    await render();
    await edit('EUR', '7.2');
    await screen.findByText('保存成功');
    expect(saves()[0]).toMatchObject({ id: '31', name: 'EUR', price: 7.2, myprice: 7.2 });
    await waitFor(() => expect(rateButton('EUR')).toHaveTextContent(/^7\.2\s*✎$/));
    expect(loads()).toBe(1);
  });

  it('removes an own rate when the field is emptied, sending both amounts as 0, and reloads', async () => {
    await render();
    await edit('EUR', '');
    await screen.findByText('已删除自定义汇率');
    expect(saves()[0]).toMatchObject({ id: '31', name: 'EUR', price: 0, myprice: 0 });
    await waitFor(() => expect(loads()).toBe(2));
  });

  it('keeps the editor open and names the failure when saving fails', async () => {
    service.on('POST', `${RATE}/saveMyCurrencyRate`, json({ message: '汇率无效' }, 400));
    await render();
    await edit('USD', '7.3');
    expect(await screen.findByText('保存失败')).toBeInTheDocument();
    expect(screen.getByText('汇率无效')).toBeInTheDocument();
    expect(within(rowOf('USD')).getByLabelText('我的当前汇率', { selector: 'input' })).toBeInTheDocument();
  });

  it('says a day without rates uses the previous day’s, and shows no strip when loading failed', async () => {
    service.on('GET', `${RATE}/getMyCurrencyRate`, json([]));
    await renderPages([{ path: '/r', element: <ExchangeRatePage /> }], '/r');
    expect(await screen.findByText('暂无汇率数据')).toBeInTheDocument();
    expect(screen.getByRole('note')).toHaveTextContent('未找到该日汇率，系统会自动使用前一天的汇率');
  });

  it('shows the load failure without the no-rates strip', async () => {
    service.on('GET', `${RATE}/getMyCurrencyRate`, json({ message: '服务暂不可用' }, 500));
    await renderPages([{ path: '/r', element: <ExchangeRatePage /> }], '/r');
    expect(await screen.findByText('加载汇率失败')).toBeInTheDocument();
    expect(screen.getByText('暂无汇率数据')).toBeInTheDocument();
    expect(screen.queryByRole('note')).toBeNull();
  });

  it('exports with the credentials and the interface language, and words a failure without a message by its status', async () => {
    service.on('GET', `${RATE}/downFinRate`, text('', 502));
    await render();
    await userEvent.click(screen.getByRole('button', { name: '导出' }));
    expect(await screen.findByText('请求失败（HTTP 502）')).toBeInTheDocument();
    const call = service.callsTo('GET', `${RATE}/downFinRate`)[0];
    expect(call.headers.authorization).toMatch(/^Bearer /);
    expect(call.headers['x-enterprise-id']).toBe(fakeTokens().orgId);
    expect(call.init.redirect).toBe('error');
    // Without it the service heads the workbook in English.
    expect(call.headers['accept-language']).toBe('zh-CN');
  });

  it('asks for the workbook in English when the interface is in English', async () => {
    localStorage.setItem(LANGUAGE_STORAGE_KEY, 'en-US');
    service.on('GET', `${RATE}/downFinRate`, text('<html>bad gateway</html>', 502));
    await render('en-US');
    await userEvent.click(screen.getByRole('button', { name: 'Export' }));
    await waitFor(() => expect(service.callsTo('GET', `${RATE}/downFinRate`)).toHaveLength(1));
    expect(service.callsTo('GET', `${RATE}/downFinRate`)[0].headers['accept-language']).toBe('en-US');
  });

  it('saves the export under the day’s name', async () => {
    service.on('GET', `${RATE}/downFinRate`, new Response(new Blob(['PK']), { status: 200 }));
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    URL.createObjectURL = vi.fn(() => 'blob:rates');
    URL.revokeObjectURL = vi.fn();
    await render();
    fireEvent.change(screen.getByLabelText('汇率日期'), { target: { value: '2024-05-06' } });
    await waitFor(() => expect(service.callsTo('GET', `${RATE}/getMyCurrencyRate`).at(-1)?.url).toMatch(/byday=2024-05-06/));
    await userEvent.click(screen.getByRole('button', { name: '导出' }));
    await waitFor(() => expect(names).toEqual(['汇率报表_2024-05-06.xlsx']));
  });
});
