// The profit report against the real service with the demo company: last month's SKU rows load, a
// figure shows what the service answers to the same request with the same sign-in, another view
// groups the same sales, and a saved gross-profit formula changes the profit the report shows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { amountText } from './lib/amounts.mjs';
import { assertAccessible } from './lib/axe.mjs';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

/** The report's list call with the page's own sign-in. */
const report = (page, body) => callService(stack, page, 'finance/erp/settlementSummarySkuMonth/list', { method: 'POST', body, language: 'zh-CN' });

const monthOf = (date) => `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}`;

test('last month by SKU shows the service’s figures; the store view and a saved formula change what they should', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'profitReport');
  await page.setViewportSize({ width: 1280, height: 800 });
  await signInAsDemo(stack, page);

  await openItem(page, 'profit', '利润报告');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '利润报告' }).waitFor();
  const table = panel.getByRole('table', { name: '利润报告列表' });
  await table.waitFor();

  // This month opens the page; the demo's settlements may not have reached it, so ask for last month.
  const now = new Date();
  const month = monthOf(new Date(now.getFullYear(), now.getMonth() - 1, 1));
  await panel.getByLabel('开始月份').fill(month);
  await panel.getByLabel('结束月份').fill(month);
  await panel.getByRole('button', { name: '查询' }).click();
  const body = { charttype: 'sku', currency: 'CNY', fatype: 'msku', fromDate: month, endDate: month, currentpage: 1, pagesize: 20 };
  const answer = await report(page, body);
  assert.equal(answer.status, 200);
  assert.ok(answer.json.total > 0, 'the demo company sold last month');
  const top = answer.json.records[0];
  const firstRow = table.getByRole('row').nth(1);
  await firstRow.getByText(top.sku, { exact: true }).waitFor();
  // Columns: the product, then 销售额 (sales) first among the figures.
  assert.equal(await firstRow.getByRole('cell').nth(1).textContent(), amountText(top.principal));
  const totals = panel.getByRole('rowgroup', { name: '合计' });
  assert.equal(await totals.locator('[data-key="principal"]').textContent(), amountText(top.summary.principal));
  await screenshot(page, 'profitReport-1-sku-zh-light');
  await assertAccessible(page, 'the profit report by SKU');

  // The store view groups the same sales.
  await panel.getByRole('tab', { name: '店铺' }).click();
  const stores = await report(page, { ...body, charttype: 'groupid' });
  await table.getByRole('row').nth(1).getByText(stores.json.records[0].groupname, { exact: true }).waitFor();
  assert.equal(await totals.locator('[data-key="principal"]').textContent(), amountText(top.summary.principal));
  await screenshot(page, 'profitReport-2-stores-zh-light');

  // A formula that also takes the store's ad spend lowers the profit by that row's allocated share.
  const store = stores.json.records[0];
  const profitBefore = await totals.locator('[data-key="profit"]').textContent();
  assert.equal(profitBefore, amountText(store.summary.profit));
  await panel.getByRole('button', { name: '毛利润计算公式' }).click();
  const dialog = page.getByRole('dialog', { name: '毛利润计算公式' });
  await dialog.getByText('当前公式: 利润 = SKU结算收入 - （暂无公式配置）').waitFor();
  await dialog.getByLabel('编辑公式(支持中文标签 + 自定义费用项)').fill('采购成本 + 广告费用');
  await dialog.getByRole('button', { name: '保存' }).click();
  await page.getByText('公式已保存').waitFor();
  await dialog.getByText('当前公式: 利润 = SKU结算收入 - 采购成本 + 广告费用').waitFor();
  await screenshot(page, 'profitReport-3-formula-zh-light');
  await dialog.getByRole('button', { name: '关闭' }).click();

  await panel.getByRole('button', { name: '查询' }).click();
  const after = await report(page, { ...body, charttype: 'groupid' });
  const expected = amountText(after.json.records[0].summary.profit);
  assert.notEqual(expected, profitBefore, 'the demo stores pay for advertising, so the profit drops');
  await page.waitForFunction(
    ({ text }) => document.querySelector('[role="tabpanel"]:not([inert]) [data-key="profit"]')?.textContent === text,
    { text: expected },
  );
  await screenshot(page, 'profitReport-4-after-formula-zh-light');

  // Each marketplace in its own currency: the demo sells in several, and the stores still show.
  await panel.getByRole('combobox', { name: '币种' }).selectOption({ label: '站点币种' });
  await panel.getByRole('button', { name: '查询' }).click();
  const market = await report(page, { ...body, charttype: 'groupid', currency: 'MARKET' });
  assert.equal(market.status, 200, JSON.stringify(market.json));
  assert.ok(market.json.total > 0);
  await table.getByRole('row').nth(1).getByText(market.json.records[0].groupname, { exact: true }).waitFor();
  await screenshot(page, 'profitReport-5-market-currency-zh-light');
  pass();
});
