// The performance overview against the real service: the demo company's coupons with their budget
// bars and what their promotion ids cost in its settlements, a search applied with Enter, and the
// promotions tab with a filter of its own.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { amountText } from './lib/amounts.mjs';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const list = (page, tab, body) =>
  callService(stack, page, `finance/erp/rpt/performance/${tab}/list`, { method: 'POST', body: { currentpage: 1, pagesize: 20, ...body }, language: 'zh-CN' });

test('coupons show their budgets and settlement discounts, a search narrows them, and promotions filter on their own', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'performance');
  await page.setViewportSize({ width: 1440, height: 900 });
  await signInAsDemo(stack, page);

  await openItem(page, 'profit', '业绩一览');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '业绩一览' }).waitFor();

  const coupons = await list(page, 'coupon', {});
  assert.equal(coupons.status, 200);
  const lamp = coupons.json.records.find((r) => r.couponid === 'CPN-US-LAMP15');
  assert.ok(lamp, 'the demo company runs a lamp coupon in the US');
  assert.ok(lamp.settlementDiscounts.length > 0, 'its settlement carries the coupon id');
  const table = panel.getByRole('table', { name: '优惠券业绩列表' });
  const row = table.getByRole('row').filter({ hasText: 'CPN-US-LAMP15' });
  await row.waitFor();
  await row.getByText('打折').waitFor();
  await row.getByText(amountText(lamp.settlementDiscounts[0].amount, lamp.settlementDiscounts[0].currency)).waitFor();
  assert.equal(await row.getByRole('progressbar', { name: '预算使用率' }).getAttribute('aria-valuenow'), String(lamp.budget_percentage_used));
  assert.match(await row.textContent(), /库存:\s*—/);
  await screenshot(page, 'performance-1-coupons-zh-light');

  await panel.getByRole('textbox', { name: '搜索' }).fill('MUG');
  await panel.getByRole('textbox', { name: '搜索' }).press('Enter');
  const mugs = await list(page, 'coupon', { search: 'MUG' });
  await table.getByRole('row').filter({ hasText: 'CPN-US-LAMP15' }).waitFor({ state: 'detached' });
  assert.equal(await table.getByRole('row').count(), mugs.json.total + 1);

  await panel.getByRole('tab', { name: '促销' }).click();
  const promotions = panel.getByRole('table', { name: '促销业绩列表' });
  assert.equal(await panel.getByRole('textbox', { name: '搜索' }).inputValue(), '');
  const all = await list(page, 'promotions', {});
  await promotions.getByText(all.json.records[0].promotionid, { exact: true }).waitFor();
  await panel.getByRole('textbox', { name: '站点' }).fill('A1PA6795UKMFR9');
  await panel.getByRole('button', { name: '查询' }).click();
  const german = await list(page, 'promotions', { marketplaceid: 'A1PA6795UKMFR9' });
  assert.ok(german.json.total > 0 && german.json.total < all.json.total);
  await promotions.getByText(german.json.records[0].promotionid, { exact: true }).waitFor();
  await promotions.getByText('PRM-US-BUNDLE').waitFor({ state: 'detached' });
  await screenshot(page, 'performance-2-promotions-de-zh-light');
  pass();
});
