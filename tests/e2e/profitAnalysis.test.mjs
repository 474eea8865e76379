// The profit analysis against the real service: the demo company's last month by order in dollars.
// The cards and the first rows show what the service answers to the same question with the same
// sign-in, the SKU view lists every SKU, and a start after the end empties the page without a call.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { amountText } from './lib/amounts.mjs';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

/** A profit-analysis call with the page's own sign-in. */
const analysis = (page, what, body) => callService(stack, page, `finance/erp/profit-analysis/${what}`, { method: 'POST', body, language: 'zh-CN' });

const day = (date) => `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;

test('last month by order shows the service’s figures, then by SKU, and an inverted period shows nothing', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'profitAnalysis');
  await page.setViewportSize({ width: 1280, height: 800 });
  await signInAsDemo(stack, page);

  await openItem(page, 'profit', '利润分析');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '利润分析' }).waitFor();
  const now = new Date();
  const fromDate = day(new Date(now.getFullYear(), now.getMonth() - 1, 1));
  const toDate = day(new Date(now.getFullYear(), now.getMonth(), 0));
  assert.equal(await panel.getByLabel('入账开始日').inputValue(), fromDate);
  assert.equal(await panel.getByLabel('入账结束日').inputValue(), toDate);

  const query = { fromDate, toDate, scope: { currency: 'USD' } };
  const summary = await analysis(page, 'summary', query);
  assert.equal(summary.status, 200);
  assert.ok(summary.json.sourceLineCount > 0, 'the demo company settled last month');
  const income = panel.getByRole('group', { name: '收入' });
  await income.getByText(amountText(summary.json.income, 'USD')).waitFor();
  assert.equal(await panel.getByRole('group', { name: '扣商品成本后余额' }).locator('p').last().textContent(), amountText(summary.json.afterProductCost, 'USD'));

  const list = await analysis(page, 'list', { ...query, dimension: 'order', unresolvedOnly: false, page: 1, limit: 20 });
  assert.equal(list.status, 200);
  const table = panel.getByRole('table', { name: '利润分析' });
  const firstRow = table.getByRole('row').nth(1);
  const first = list.json.records[0];
  await firstRow.getByText(first.displayName || first.dimKey, { exact: true }).waitFor();
  const cells = await firstRow.getByRole('cell').allTextContents();
  assert.equal(cells[3], amountText(first.income, 'USD'));
  assert.equal(cells[7], amountText(first.afterProductCost, 'USD'));
  await screenshot(page, 'profitAnalysis-1-last-month-by-order-zh-light');

  // The currency choice holds exactly what the company has rates for, whatever its marketplaces sell in.
  const convertible = await callService(stack, page, 'finance/erp/profit/currencies');
  assert.equal(convertible.status, 200);
  await panel.getByRole('button', { name: /^币种 /u }).click();
  const currencyList = page.getByRole('listbox').last();
  await currencyList.getByText('CNY', { exact: true }).waitFor();
  const offered = (await currencyList.getByRole('option').allTextContents()).map((text) => text.trim());
  assert.ok(offered.includes('CNY'), offered.join());
  assert.deepEqual(offered.filter((code) => !convertible.json.currencies.includes(code)), [], 'a currency without rates is offered');
  await page.keyboard.press('Escape');

  await panel.getByLabel('分析维度').selectOption('sku');
  const skus = await analysis(page, 'list', { ...query, dimension: 'sku', unresolvedOnly: false, page: 1, limit: 20 });
  assert.ok(skus.json.total > 0);
  const firstSku = skus.json.records[0];
  await table.getByRole('row').nth(1).getByText(firstSku.displayName || firstSku.dimKey, { exact: true }).waitFor();
  await screenshot(page, 'profitAnalysis-2-by-sku-zh-light');

  await panel.getByLabel('入账开始日').fill(day(new Date(now.getFullYear(), now.getMonth(), 1)));
  await panel.getByText('暂无利润数据').waitFor();
  assert.equal(await income.locator('p').last().textContent(), '—');
  pass();
});
