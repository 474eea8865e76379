// The payment-platform page against the real service: an account is added, a record is added on
// it, and the summary cards follow both; the record is listed unmatched (no settlement data exists
// to match it to), posted on the browser's local today.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const signIn = (page) => signInAsDemo(stack, page);

const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });
const cents = (text) => Math.round(Number(text.replace(/[^0-9.-]/g, '')) * 100);
const card = async (panel, name) => (await panel.getByRole('group', { name }).locator('p').nth(1).textContent()) ?? '';

async function tableLoaded(panel, name) {
  const table = panel.getByRole('table', { name });
  await table.waitFor();
  return table;
}

test('adding an account and a record on it moves the USD summary', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'paymentPlatforms');
  await signIn(page);
  await openItem(page, 'funds', '收款平台');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '收款平台' }).waitFor();
  let accounts = await tableLoaded(panel, '平台账号');
  await accounts.getByRole('row').filter({ hasText: 'WorldFirst 美元账户' }).waitFor();
  await screenshot(page, 'paymentPlatforms-1-accounts-zh-light');
  const balance0 = cents(await card(panel, '账户总余额'));
  const records0 = cents(await card(panel, '流水总额'));
  const unmatched0 = Number(await card(panel, '未对账'));

  // A new account with a balance of 1,000.50 USD.
  await panel.getByRole('button', { name: '新增收款账号' }).click();
  const accountDialog = page.getByRole('dialog', { name: '新增收款账号' });
  await accountDialog.getByLabel('平台').selectOption('lianlian');
  await accountDialog.getByLabel(/账户名称/).fill('浏览器测试连连');
  await accountDialog.getByLabel('账号').fill('LL-E2E-01');
  await accountDialog.getByLabel('余额').fill('1000.50');
  await screenshot(page, 'paymentPlatforms-dialog-account-zh-light');
  const savedAccount = page.waitForResponse((r) => r.url().endsWith('/payment-platform/accounts/save'));
  await accountDialog.getByRole('button', { name: '保存' }).click();
  assert.equal((await savedAccount).status(), 200);
  await toast(page, '保存成功').first().waitFor();
  await accountDialog.waitFor({ state: 'hidden' });
  accounts = await tableLoaded(panel, '平台账号');
  const row = accounts.getByRole('row').filter({ hasText: '浏览器测试连连' });
  await row.waitFor();
  assert.match((await row.textContent()) ?? '', /^浏览器测试连连lianlian连连LL-E2E-01.*USD.*\$1,000\.50.*启用/);
  await page.waitForFunction(
    ([el, before]) => Math.round(Number(el.textContent.replace(/[^0-9.-]/g, '')) * 100) === before + 1000_50,
    [await panel.getByRole('group', { name: '账户总余额' }).locator('p').nth(1).elementHandle(), balance0],
  );

  // A record of 250.75 on it, left unmatched.
  await panel.getByRole('tab', { name: '资金流水' }).click();
  await panel.getByRole('button', { name: '新增资金流水' }).click();
  const recordDialog = page.getByRole('dialog', { name: '新增资金流水' });
  await recordDialog.getByLabel('收款账号').selectOption({ label: 'lianlian - 浏览器测试连连' });
  await recordDialog.getByLabel('流水号').fill('E2E-0001');
  await recordDialog.getByLabel('金额').fill('250.75');
  const today = await page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  });
  assert.equal(await recordDialog.getByLabel('入账时间').inputValue(), today, 'posted today on the local calendar');
  await screenshot(page, 'paymentPlatforms-dialog-record-zh-light');
  const savedRecord = page.waitForResponse((r) => r.url().endsWith('/payment-platform/records/save'));
  await recordDialog.getByRole('button', { name: '保存' }).click();
  const answer = await savedRecord;
  assert.equal(answer.status(), 200);
  assert.equal((await answer.json()).reconcileStatus, 'unmatched');
  await recordDialog.waitFor({ state: 'hidden' });
  const records = await tableLoaded(panel, '资金流水');
  const recordRow = records.getByRole('row').filter({ hasText: 'E2E-0001' });
  await recordRow.waitFor();
  assert.match((await recordRow.textContent()) ?? '', new RegExp(`${today} 00:00:00.*\\$250\\.75.*—.*未对账`));

  assert.equal(cents(await card(panel, '流水总额')), records0 + 250_75);
  assert.equal(Number(await card(panel, '未对账')), unmatched0 + 1);
  assert.equal(cents(await card(panel, '账户总余额')), balance0 + 1000_50);
  await screenshot(page, 'paymentPlatforms-2-records-zh-light');

  // The account now has a record: deleting it is refused with the service's reason.
  await panel.getByRole('tab', { name: '平台账号' }).click();
  accounts = await tableLoaded(panel, '平台账号');
  await accounts.getByRole('row').filter({ hasText: '浏览器测试连连' }).getByRole('button', { name: '删除' }).click();
  await toast(page, '不能删除').waitFor();
  await accounts.getByRole('row').filter({ hasText: '浏览器测试连连' }).waitFor();
  pass();
});

test('the page in English', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'paymentPlatforms');
  await page.evaluate(() => localStorage.setItem('tovrel_finance_lang', 'en-US'));
  await page.reload();
  await page.locator('#login-company').waitFor();
  await signIn(page);
  await openItem(page, 'funds', 'Payment Platform');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: 'Payment Platform' }).waitFor();
  await (await tableLoaded(panel, 'Accounts')).getByRole('columnheader', { name: 'Account No.' }).waitFor();
  await panel.getByRole('group', { name: 'Total Balance' }).waitFor();
  await screenshot(page, 'paymentPlatforms-3-accounts-en-light');
  pass();
});
