// Payment requests against the real service: two of the demo company's bank-card requests are
// approved in one batch and paid in another; their postings appear in the fund journal under their
// request numbers and the paying account's balance falls by their sum.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });
const cents = (text) => Math.round(Number(text.replace(/[(),¥￥\s]/g, '')) * 100) * (text.trim().startsWith('(') ? -1 : 1);

async function loaded(panel, name) {
  const table = panel.getByRole('table', { name });
  await table.waitFor();
  await panel.page().waitForFunction((el) => !el.hasAttribute('aria-busy'), await table.elementHandle());
  return table;
}

async function accountBalance(page, name) {
  const accounts = (await callService(stack, page, 'finance/erp/account/getAccountAll')).json;
  return cents(accounts.find((a) => a.name === name).balance);
}

const rowOf = (table, number) => table.getByRole('row').filter({ hasText: number });

test('two requests approved in a batch and paid in a batch show in the journal and lower the balance by their sum', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'paymentRequests');
  page.on('dialog', (dialog) => dialog.accept());
  await signInAsDemo(stack, page);
  await openItem(page, 'funds', '付款申请', { orClose: true });
  const panel = shown(page);
  await loaded(panel, '付款申请');
  await screenshot(page, 'paymentRequests-1-all-zh-light');

  // Bank-card requests pending review: the bank's default account pays them.
  await panel.getByRole('tab', { name: '待审核' }).click();
  await panel.getByRole('combobox', { name: '支付方式' }).selectOption({ label: '银行卡' });
  let table = await loaded(panel, '付款申请');
  const rows = table.getByRole('row');
  const numbers = [];
  let total = 0;
  for (const index of [1, 2]) {
    const cells = await rows.nth(index).getByRole('cell').allTextContents();
    numbers.push(cells[1].trim());
    assert.ok(cells[3].trim().length > 1, `the supplier is named: ${cells.join('|')}`);
    total += cents(cells[6]);
  }
  assert.ok(numbers.every((n) => n.startsWith('QK')), numbers.join(','));
  for (const number of numbers) await rowOf(table, number).getByRole('checkbox').check();
  await panel.getByRole('button', { name: '审核通过', exact: true }).click();
  await toast(page, '批量审核通过成功！').waitFor();

  const before = await accountBalance(page, '招商银行基本户');
  await panel.getByRole('tab', { name: '待付款' }).click();
  table = await loaded(panel, '付款申请');
  for (const number of numbers) await rowOf(table, number).getByRole('checkbox').check();
  await panel.getByRole('button', { name: '付款', exact: true }).first().click();
  const preview = page.getByRole('dialog', { name: '请款单详情' });
  const sum = preview.getByTestId('pay-total');
  await sum.waitFor();
  assert.equal(cents(await sum.textContent()), total);
  // The payee's bank is shown and the bank card's default account is preselected; no demo account is
  // short of two supplier payments (the page's own tests name an account that cannot cover the sum).
  assert.match(await preview.getByRole('region', { name: '收款方' }).textContent(), /银行.*\d{4}/);
  const paying = preview.getByLabel('付款账户');
  assert.match(await paying.locator('option:checked').textContent(), /招商银行基本户/);
  assert.equal(await preview.getByRole('alert').count(), 0);
  await screenshot(page, 'paymentRequests-2-pay-preview-zh-light');
  await preview.getByRole('button', { name: '确认' }).click();
  await toast(page, '批量付款成功！').waitFor();
  await preview.waitFor({ state: 'hidden' });
  assert.equal(await accountBalance(page, '招商银行基本户'), before - total);

  // The completed tab holds them, and the journal shows their postings under their numbers.
  await panel.getByRole('tab', { name: '已完成' }).click();
  table = await loaded(panel, '付款申请');
  for (const number of numbers) await rowOf(table, number).waitFor();

  await openItem(page, 'funds', '资金流水', { orClose: true });
  const journal = shown(page);
  await loaded(journal, /资金流水/);
  await journal.getByRole('combobox', { name: '账户' }).click();
  await page.getByRole('option', { name: /招商银行基本户/ }).click();
  const days = await loaded(journal, /资金流水/);
  const today = await page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  });
  await days.getByRole('row').filter({ hasText: today }).getByRole('button', { name: '展开明细' }).click();
  const day = journal.getByRole('region', { name: `${today} 明细` });
  let paid = 0;
  for (const number of numbers) {
    const postings = day.getByRole('row').filter({ hasText: number });
    await postings.first().waitFor();
    for (const text of await postings.allTextContents()) {
      const amount = /-([\d,]+\.\d{2})/.exec(text);
      assert.ok(amount, text);
      paid += cents(amount[1]);
    }
  }
  assert.equal(paid, total);
  await screenshot(page, 'paymentRequests-3-journal-zh-light');

  // A request entered by hand waits for review, named by its supplier.
  await openItem(page, 'funds', '付款申请', { orClose: true });
  await loaded(panel, '付款申请');
  await panel.getByRole('button', { name: '新建请款单' }).click();
  const entry = page.getByRole('dialog', { name: '新建请款单' });
  await entry.getByRole('option', { name: '宁波佳美家居用品厂' }).waitFor({ state: 'attached' });
  await entry.getByLabel('供应商').selectOption({ label: '宁波佳美家居用品厂' });
  await entry.getByLabel('SKU 1').fill('TH-MUG-12');
  await entry.getByLabel('数量 1').fill('10');
  await entry.getByLabel('金额 1').fill('560.00');
  const saved = page.waitForResponse((r) => r.url().endsWith('/finance/erp/payment-form/save'));
  await entry.getByRole('button', { name: '保存' }).click();
  const answer = await saved;
  assert.equal(answer.status(), 201);
  const { number } = await answer.json();
  await toast(page, '请款单已保存，等待审核').waitFor();
  await panel.getByRole('tab', { name: '待审核' }).click();
  await panel.getByRole('button', { name: '重置' }).click();
  table = await loaded(panel, '付款申请');
  const entered = rowOf(table, number);
  await entered.waitFor();
  assert.match(await entered.textContent(), /宁波佳美家居用品厂.*560\.00/);
  pass();
});

test('the payment pool and the payment orders in English', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'paymentRequests');
  await page.evaluate(() => localStorage.setItem('tovrel_finance_lang', 'en-US'));
  await page.reload();
  await page.locator('#login-company').waitFor();
  await signInAsDemo(stack, page);
  await openItem(page, 'funds', 'Payment Pool', { orClose: true });
  const pool = shown(page);
  await pool.getByRole('heading', { name: 'Payment Pool' }).waitFor();
  const groups = pool.getByRole('button', { expanded: false });
  await groups.first().click();
  await pool.getByRole('columnheader', { name: 'Linked purchase order' }).waitFor();
  await screenshot(page, 'paymentRequests-4-pool-en-light');
  await openItem(page, 'funds', 'Payment Orders', { orClose: true });
  const orders = shown(page);
  await loaded(orders, 'Payment orders');
  await orders.getByRole('tab', { name: 'Pending payment', selected: true }).waitFor();
  await screenshot(page, 'paymentRequests-5-orders-en-light');
  pass();
});
