// The fund journal against the real service: on one demo account an income and an expense are
// entered, today's row and its closing balance follow them, and the expense is reversed again.
// The page is looked at in Chinese and English.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const openPage = (t) => openSignInPage(stack, t, 'funds');

const signIn = (page) => signInAsDemo(stack, page);

const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });

async function listLoaded(panel, name = /资金流水|Cash flow/) {
  const table = panel.getByRole('table', { name });
  await table.waitFor();
  await panel.page().waitForFunction((el) => !el.hasAttribute('aria-busy'), await table.elementHandle());
  return table;
}

const cents = (text) => Math.round(Number(text.replace(/[(),]/g, '')) * 100) * (text.startsWith('(') ? -1 : 1);

/** Today's row of the day table as [income, expense, balance] in cents. */
async function todayRow(table, today) {
  const row = table.getByRole('row').filter({ hasText: today });
  await row.waitFor();
  const cells = await row.getByRole('cell').allTextContents();
  return cells.slice(2, 5).map(cents);
}

async function enter(page, panel, { kind, item, amount, remark }) {
  await panel.getByRole('button', { name: '记账', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: '记账' });
  await dialog.getByLabel(kind).check();
  await dialog.getByLabel('收支项目').selectOption({ label: item });
  await dialog.getByLabel('金额').fill(amount);
  await dialog.getByLabel('备注').fill(remark);
  const saved = page.waitForResponse((r) => r.url().endsWith('/finance/erp/journal/save'));
  await dialog.getByRole('button', { name: '确认' }).click();
  assert.equal((await saved).status(), 200);
  await toast(page, '操作成功！').last().waitFor();
  await dialog.waitFor({ state: 'hidden' });
}

test('an income and an expense move today and the balance; reversing the expense moves them back', async (t) => {
  const { page, pass } = await openPage(t);
  page.on('dialog', (dialog) => dialog.accept());
  await signIn(page);
  await openItem(page, 'funds', '资金流水', { orClose: true });
  const panel = shown(page);
  let table = await listLoaded(panel);
  assert.equal(await panel.getByRole('button', { name: '记账', exact: true }).isDisabled(), true, 'no account chosen yet');
  await screenshot(page, 'funds-1-journal-all-zh-light');

  // The WeChat account: its newest day closes at its balance.
  const picker = panel.getByRole('combobox', { name: '账户' });
  await picker.click();
  await page.getByRole('option', { name: /微信商户号/ }).click();
  table = await listLoaded(panel);
  const firstRow = table.getByRole('row').nth(1);
  const before = cents((await firstRow.getByRole('cell').nth(4).textContent()) ?? '');

  const today = await page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  });
  const hadToday = (await table.getByRole('row').filter({ hasText: today }).count()) > 0;
  const [in0, out0] = hadToday ? await todayRow(table, today) : [0, 0];

  await enter(page, panel, { kind: '收入', item: '其他收入', amount: '100', remark: '浏览器测试收入' });
  await enter(page, panel, { kind: '支出', item: '办公费用', amount: '35.50', remark: '浏览器测试支出' });
  table = await listLoaded(panel);
  let [inNow, outNow, balance] = await todayRow(table, today);
  assert.equal(inNow - in0, 100_00);
  assert.equal(outNow - out0, 35_50);
  assert.equal(balance, before + 64_50);

  // Today's postings: the expense is manual, so it can be reversed; it goes after a confirmation.
  await table.getByRole('row').filter({ hasText: today }).getByRole('button', { name: '展开明细' }).click();
  // The day opens under its own row, inside the day table.
  const day = table.getByRole('region', { name: `${today} 明细` });
  const expense = day.getByRole('row').filter({ hasText: '浏览器测试支出' });
  await expense.waitFor();
  assert.ok((await expense.textContent()).includes('-35.50'));
  await screenshot(page, 'funds-2-journal-day-zh-light');
  await expense.getByRole('button', { name: '撤销' }).click();
  await toast(page, '删除成功').waitFor();
  await day.waitFor({ state: 'hidden' });
  table = await listLoaded(panel);
  [inNow, outNow, balance] = await todayRow(table, today);
  assert.equal(outNow, out0);
  assert.equal(balance, before + 100_00);

  // The account picker shows the balance the journal ends with.
  const accounts = (await callService(stack, page, 'finance/erp/account/getAccountAll')).json;
  const wechat = accounts.find((a) => a.name === '微信商户号');
  assert.equal(cents(wechat.balance), balance);
  pass();
});

test('the journal in English', async (t) => {
  const { page, pass } = await openPage(t);
  await page.evaluate(() => localStorage.setItem('tovrel_finance_lang', 'en-US'));
  await page.reload();
  await page.locator('#login-company').waitFor();
  await signIn(page);
  await openItem(page, 'funds', 'Fund Journal', { orClose: true });
  const panel = shown(page);
  await listLoaded(panel);
  await panel.getByRole('heading', { name: 'Cash Flow' }).waitFor();
  await panel.getByRole('columnheader', { name: 'Income (¥)' }).waitFor();
  await screenshot(page, 'funds-3-journal-en-light');
  pass();
});
