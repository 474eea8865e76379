// Receipts against the real service: the company's own US-dollar rate for today is set on the
// exchange-rate page, a USD receipt is registered and confirmed, and its yuan amount at that rate
// (cents rounded half away from zero) shows in the receipt and as an income posting on the account.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });

async function localToday(page) {
  return page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  });
}

test('a USD receipt confirmed at the day’s own rate posts its yuan amount on the account', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'receipts');
  page.on('dialog', (dialog) => dialog.accept());
  await signInAsDemo(stack, page);
  const today = await localToday(page);

  // The company's own rate for today: 7.1 yuan per dollar, beside the official one.
  await openItem(page, 'recon', '汇率管理');
  let panel = shown(page).first();
  const rates = panel.getByRole('table', { name: '汇率管理' });
  const usd = rates.getByRole('row').filter({ hasText: 'USD' });
  await usd.waitFor();
  await usd.getByRole('button', { name: /设置|✎/ }).click();
  const editor = usd.getByRole('dialog', { name: '我的当前汇率' });
  await editor.getByLabel('我的当前汇率').fill('7.1');
  const saved = page.waitForResponse((r) => r.url().endsWith('/exchangeRate/saveMyCurrencyRate'));
  await editor.getByRole('button', { name: '确认' }).click();
  assert.equal((await saved).status(), 204);
  await toast(page, '保存成功').first().waitFor();
  await usd.getByRole('button', { name: /^7\.1/ }).waitFor();
  await screenshot(page, 'receipts-1-own-rate-zh-light');

  // A receipt of $1,250.37 into the main bank account.
  await openItem(page, 'funds', '收款单');
  panel = shown(page).first();
  await panel.getByRole('heading', { name: '收款单' }).waitFor();
  const list = panel.getByRole('table', { name: '收款单' });
  await list.getByRole('row').nth(1).waitFor();
  await panel.getByRole('button', { name: '新建收款单' }).click();
  const dialog = page.getByRole('dialog', { name: '新建收款单' });
  await dialog.getByLabel('收款账户').selectOption({ label: '招商银行基本户' });
  await dialog.getByLabel('收款金额').fill('1250.37');
  await dialog.getByLabel('币种').selectOption('USD');
  await dialog.getByLabel('收款日期').fill(today);
  await dialog.getByLabel('收款来源').selectOption('amazon-settlement');
  await dialog.getByLabel('备注').fill('浏览器测试回款');
  await screenshot(page, 'receipts-2-dialog-zh-light');
  const created = page.waitForResponse((r) => r.url().endsWith('/receipt/save'));
  await dialog.getByRole('button', { name: '确认' }).click();
  const answer = await created;
  assert.equal(answer.status(), 200);
  const { number } = await answer.json();
  await toast(page, '收款单创建成功！').waitFor();
  await dialog.waitFor({ state: 'hidden' });

  const row = list.getByRole('row').filter({ hasText: number });
  await row.waitFor();
  assert.match((await row.textContent()) ?? '', /招商银行基本户.*Amazon 结算回款.*\$1,250\.37.*USD.*待确认/);
  const confirmed = page.waitForResponse((r) => r.url().endsWith('/receipt/confirm'));
  await row.getByRole('button', { name: '确认' }).click();
  assert.equal((await confirmed).status(), 204);
  await toast(page, '收款已确认！').waitFor();
  await row.getByText('已确认').waitFor();
  assert.equal(await row.getByRole('button', { name: '确认' }).count(), 0, 'a confirmed receipt keeps only its detail');
  await screenshot(page, 'receipts-3-confirmed-zh-light');

  // 1 250.37 × 7.1 = 8 877.627 → ¥8,877.63.
  await row.getByRole('button', { name: '详情' }).click();
  const drawer = page.getByRole('dialog', { name: '收款单详情' });
  await drawer.getByText('¥8,877.63（汇率 7.1）').waitFor();
  await drawer.getByRole('button', { name: '关闭' }).last().click();
  await drawer.waitFor({ state: 'hidden' });

  // The posting on the account: income, project 收款, the receipt's number.
  await openItem(page, 'funds', '资金流水');
  panel = shown(page).first();
  await panel.getByRole('combobox', { name: '账户' }).click();
  await page.getByRole('option', { name: /招商银行基本户/ }).click();
  const days = panel.getByRole('table', { name: /资金流水/ });
  const todayRow = days.getByRole('row').filter({ hasText: today });
  await todayRow.waitFor();
  await todayRow.getByRole('button', { name: '展开明细' }).click();
  const posting = panel.getByRole('region', { name: `${today} 明细` }).getByRole('row').filter({ hasText: number });
  await posting.waitFor();
  assert.match((await posting.textContent()) ?? '', /收款.*8,877\.63/);
  await screenshot(page, 'receipts-4-journal-zh-light');
  pass();
});

test('the receipt page in English', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'receipts');
  await page.evaluate(() => localStorage.setItem('tovrel_finance_lang', 'en-US'));
  await page.reload();
  await page.locator('#login-company').waitFor();
  await signInAsDemo(stack, page);
  await openItem(page, 'funds', 'Receipts');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: 'Receipts' }).waitFor();
  await panel.getByRole('tab', { name: 'Voided' }).click();
  const list = panel.getByRole('table', { name: 'Receipts' });
  await list.getByRole('row').filter({ hasText: 'Voided' }).first().waitFor();
  await screenshot(page, 'receipts-5-voided-en-light');
  pass();
});
