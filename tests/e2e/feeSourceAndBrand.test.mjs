// The fee source report and the brand analysis against the real service with the demo company: each
// page's cards and first rows show what the service answers to the same calls with the same sign-in,
// in dollars with negatives in parentheses and counts as bare numbers.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { amountText } from './lib/amounts.mjs';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

/** A report call with the page's own sign-in. */
const call = (page, path, body) => callService(stack, page, `finance/erp/${path}`, { method: 'POST', body, language: 'zh-CN' });

const cellTexts = (table) =>
  table.getByRole('row').evaluateAll((rows) => rows.slice(1).map((r) => Array.from(r.querySelectorAll('td')).map((td) => td.textContent?.trim() ?? '')));

const cardValue = async (panel, name) => (await panel.getByRole('group', { name }).locator('p').nth(1).textContent())?.trim();

test('the fee source report shows the service’s fees, income, transactions and largest sources', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'feeSource');
  await signInAsDemo(stack, page);

  await openItem(page, 'profit', '亚马逊费用源报告');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '亚马逊费用源报告' }).waitFor();
  const table = panel.getByRole('table', { name: '亚马逊费用源报告' });
  // The first row holds "加载中…" until the report answers.
  await table.getByRole('row').nth(1).locator('td').first().filter({ hasNotText: '加载中' }).waitFor();

  const list = await call(page, 'fee-source-report/list', { page: 1, limit: 20 });
  const summary = await call(page, 'fee-source-report/summary', {});
  assert.equal(list.status, 200);
  assert.equal(summary.status, 200);
  assert.ok(list.json.records.length > 0, 'the demo company pays Amazon fees');
  assert.ok(summary.json.top.length > 0, 'and some fee sources cost money');

  const rows = await cellTexts(table);
  assert.deepEqual(
    rows,
    list.json.records.map((r) => [r.transactionType || '—', String(r.cnt), amountText(r.avg, 'USD'), amountText(r.total, 'USD')]),
  );
  assert.match(rows[0][3], /^\(\$[\d,]+\.\d\d\)$/, 'the costliest source comes first, in parentheses');
  assert.equal(await cardValue(panel, '费用合计'), amountText(summary.json.totalFee, 'USD'));
  assert.equal(await cardValue(panel, '收入合计'), amountText(summary.json.totalIncome, 'USD'));
  assert.equal(await cardValue(panel, '费用行数'), String(summary.json.txCount));
  const top = await cellTexts(panel.getByRole('table', { name: '费用来源 Top' }));
  assert.deepEqual(top, summary.json.top.map((s) => [s.transactionType, amountText(s.total, 'USD')]));
  await screenshot(page, 'feeSource-1-report-zh-light');
  pass();
});

test('the brand analysis shows each brand’s SKUs, orders and profit as the service counts them', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'brand');
  await signInAsDemo(stack, page);

  await openItem(page, 'profit', '品牌分析');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '品牌分析' }).waitFor();
  const table = panel.getByRole('table', { name: '品牌分析' });
  await table.getByRole('row').nth(1).locator('td').first().waitFor();

  const list = await call(page, 'brand-analysis/list', { page: 1, limit: 20 });
  const summary = await call(page, 'brand-analysis/summary', {});
  assert.equal(list.status, 200);
  assert.equal(summary.status, 200);
  assert.ok(list.json.records.length > 1, 'the demo company sells under several brands');

  assert.deepEqual(
    await cellTexts(table),
    list.json.records.map((r) => [r.brand || '—', String(r.skuCount), String(r.orderCount), amountText(r.income, 'USD'), amountText(r.expense, 'USD'), amountText(r.profit, 'USD')]),
  );
  assert.equal(await cardValue(panel, '收入'), amountText(summary.json.income, 'USD'));
  assert.equal(await cardValue(panel, '支出'), amountText(summary.json.expense, 'USD'));
  assert.equal(await cardValue(panel, '利润'), amountText(summary.json.profit, 'USD'));
  assert.equal(await cardValue(panel, '品牌数'), String(summary.json.brandCount));
  assert.equal(summary.json.brandCount, list.json.total);
  await screenshot(page, 'brand-1-analysis-zh-light');
  pass();
});
