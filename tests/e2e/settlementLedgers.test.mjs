// The two hand-kept ledgers against the real service: an ad invoice and a channel order are added
// through their dialogs, found in the list (and, for orders, in the dollar cards), and deleted only
// once the user confirms.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });
const dollars = (text) => Math.round(Number(text.replace(/[^\d.-]/g, '')) * 100);

/** Answers the next confirmation as told and says what it asked. */
function answerConfirm(page, accept) {
  return new Promise((resolve) => {
    page.once('dialog', async (dialog) => {
      const question = dialog.message();
      await (accept ? dialog.accept() : dialog.dismiss());
      resolve(question);
    });
  });
}

/** Today on the browser's own calendar, as the dialogs start with it. */
const browserToday = (page) =>
  page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  });

test('an ad invoice is added, listed, and deleted after confirming', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'settlement-ad-invoice');
  await signInAsDemo(stack, page);
  await openItem(page, 'settlement', '广告发票');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '广告发票' }).waitFor();
  const table = panel.getByRole('table', { name: '广告发票' });
  await table.getByRole('row').nth(1).waitFor();
  await screenshot(page, 'settlement-ad-invoice-1-list-zh-light');

  const number = `E2E-AD-${Date.now()}`;
  await panel.getByRole('button', { name: '新增广告发票' }).click();
  const dialog = page.getByRole('dialog', { name: '新增广告发票' });
  assert.equal(await dialog.getByLabel('开票日期').inputValue(), await browserToday(page), 'a new invoice is issued today on the local calendar');
  await dialog.getByLabel(/发票号/).fill(number);
  await dialog.getByLabel('站点').fill('Amazon.com');
  await dialog.getByLabel('账期开始').fill('2026-11-01');
  await dialog.getByLabel('账期结束').fill('2026-11-30');
  await dialog.getByLabel('金额').fill('123.45');
  await dialog.getByLabel('状态').selectOption('overdue');
  await screenshot(page, 'settlement-ad-invoice-2-dialog-zh-light');
  await dialog.getByRole('button', { name: '保存' }).click();
  await toast(page, '保存成功').waitFor();
  await dialog.waitFor({ state: 'hidden' });

  await panel.getByRole('textbox', { name: '搜索发票号 / 站点' }).fill(number);
  const row = table.getByRole('row').filter({ hasText: number });
  await row.waitFor();
  const cells = await row.locator('td').allTextContents();
  assert.deepEqual(cells.slice(0, 3), [number, 'Amazon.com', '2026-11-01 ~ 2026-11-30']);
  assert.equal(cells[5], '$123.45');
  assert.equal(cells[6], '已逾期');
  // The status filter narrows to it and leaves it out under another status.
  await panel.getByLabel('发票状态').selectOption('paid');
  await panel.getByText('暂无广告发票').waitFor();
  await panel.getByLabel('发票状态').selectOption('overdue');
  await row.waitFor();

  // Declining the question sends nothing; the invoice stays.
  let asked = answerConfirm(page, false);
  await row.getByRole('button', { name: '删除' }).click();
  assert.match(await asked, new RegExp(number));
  await page.waitForTimeout(300);
  assert.equal(await row.count(), 1);

  asked = answerConfirm(page, true);
  await row.getByRole('button', { name: '删除' }).click();
  await asked;
  await toast(page, '删除成功').waitFor();
  await panel.getByText('暂无广告发票').waitFor();
  pass();
});

test('a channel order is added, counted in the cards, and deleted after confirming', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'settlement-channel-orders');
  await signInAsDemo(stack, page);
  await openItem(page, 'settlement', '多渠道订单管理');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '多渠道订单管理' }).waitFor();
  const table = panel.getByRole('table', { name: '多渠道订单管理' });
  await table.getByRole('row').nth(1).waitFor();
  const card = (name) => panel.getByRole('group', { name }).locator('p').nth(1);
  // The cards come from a call of their own, which may answer after the list.
  await card('订单数').filter({ hasText: /^[1-9]\d*$/ }).waitFor();
  const figures = async () => ({ count: Number(await card('订单数').textContent()), amount: dollars(await card('订单金额').textContent()), net: dollars(await card('净额合计').textContent()) });
  const before = await figures();
  assert.ok(before.count > 0, 'the demo company has channel orders');
  await screenshot(page, 'settlement-channel-orders-1-list-zh-light');

  const number = `E2E-CO-${Date.now()}`;
  await panel.getByRole('button', { name: '新增渠道订单' }).click();
  const dialog = page.getByRole('dialog', { name: '新增渠道订单' });
  assert.equal(await dialog.getByLabel('下单日期').inputValue(), await browserToday(page), 'a new order is placed today on the local calendar');
  await dialog.getByLabel('渠道').selectOption('ebay');
  await dialog.getByLabel(/订单号/).fill(number);
  await dialog.getByLabel('订单金额').fill('100.00');
  await dialog.getByLabel('费用').fill('3.5');
  await dialog.getByLabel('净额').fill('96.50');
  await dialog.getByRole('button', { name: '保存' }).click();
  await toast(page, '保存成功').waitFor();
  await dialog.waitFor({ state: 'hidden' });

  // Dollars convert at nothing: the cards grow by exactly the order.
  for (let i = 0; i < 50 && (await figures()).count !== before.count + 1; i++) await page.waitForTimeout(100);
  const added = await figures();
  assert.deepEqual(added, { count: before.count + 1, amount: before.amount + 10000, net: before.net + 9650 });

  await panel.getByRole('textbox', { name: '订单号 / 渠道' }).fill(number);
  const row = table.getByRole('row').filter({ hasText: number });
  await row.waitFor();
  const cells = await row.locator('td').allTextContents();
  assert.deepEqual([cells[0], cells[1], cells[4], cells[5], cells[6], cells[7]], [number, 'ebay', '$100.00', '$3.50', '$96.50', '未结算']);
  await screenshot(page, 'settlement-channel-orders-2-added-zh-light');

  let asked = answerConfirm(page, false);
  await row.getByRole('button', { name: '删除' }).click();
  assert.match(await asked, new RegExp(number));
  await page.waitForTimeout(300);
  assert.equal(await row.count(), 1);

  asked = answerConfirm(page, true);
  await row.getByRole('button', { name: '删除' }).click();
  await asked;
  await toast(page, '删除成功').waitFor();
  await panel.getByText('暂无渠道订单').waitFor();
  for (let i = 0; i < 50 && (await figures()).count !== before.count; i++) await page.waitForTimeout(100);
  assert.deepEqual(await figures(), before);
  pass();
});
