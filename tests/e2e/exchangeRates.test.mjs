// The exchange-rate page against the real service: a day without rates says the previous day's are
// used, and the day's report is saved under the localised name with the day.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

test('a day without rates, and the day’s report', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'exchangeRates');
  await signInAsDemo(stack, page);
  await openItem(page, 'recon', '汇率管理');
  const panel = shown(page).first();
  const table = panel.getByRole('table', { name: '汇率管理' });
  const demoCurrencies = ['USD', 'EUR', 'GBP', 'JPY', 'CAD', 'AUD', 'MXN', 'SEK', 'PLN'];
  for (const code of demoCurrencies) await table.getByRole('row').filter({ hasText: code }).waitFor();
  assert.equal(await table.getByText('CNY(100元)').count(), demoCurrencies.length);
  await screenshot(page, 'exchangeRates-1-today-zh-light');

  await panel.getByLabel('汇率日期').fill('2001-02-03');
  await panel.getByRole('note').filter({ hasText: '未找到该日汇率，系统会自动使用前一天的汇率' }).waitFor();
  await table.getByText('暂无汇率数据').waitFor();
  await screenshot(page, 'exchangeRates-2-empty-zh-light');

  await panel.getByLabel('汇率日期').fill('2025-05-06');
  await table.getByRole('row').filter({ hasText: 'USD' }).waitFor();
  const download = page.waitForEvent('download');
  await panel.getByRole('button', { name: '导出' }).click();
  assert.equal((await download).suggestedFilename(), '汇率报表_2025-05-06.xlsx');
  pass();
});
