// Funds against books against the real service: the demo's 招商银行 account keeps its money on the
// chart's subject of the same name; unlinked, it is offered that subject again by its bank, the link
// is saved from the page, and the month's check then compares the account's journal with that subject.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

test('an account linked to its proposed subject is compared with it at the month end', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'fund-books');
  await signInAsDemo(stack, page);

  await openItem(page, 'funds', '资金对账');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '资金对账' }).waitFor();
  const account = panel.getByLabel('招商银行基本户 的会计科目');
  await account.waitFor();
  const linked = async () => (await account.locator('option:checked').textContent())?.trim();
  assert.equal(await linked(), '100201 招商银行基本户', 'the demo keeps the account on the subject of its name');
  const saved = async () => {
    await panel.getByRole('button', { name: '保存关联' }).click();
    await page.locator('[data-sonner-toast]').filter({ hasText: /已保存 \d+ 项关联/ }).last().waitFor();
  };
  await account.selectOption('');
  await saved();
  await account.locator('option:checked', { hasText: '未关联' }).waitFor({ state: 'attached' });

  await panel.getByRole('button', { name: '采用建议科目' }).click();
  assert.equal(await linked(), '100201 招商银行基本户', 'proposed by its bank, not by the other bank account');
  await saved();

  const check = panel.getByRole('table', { name: '资金与账簿核对' });
  const row = check.getByRole('row').filter({ hasText: '招商银行基本户' });
  await row.filter({ hasText: '100201 招商银行基本户' }).waitFor();
  const cells = await row.locator('td').allTextContents();
  assert.match(cells[2], /^¥[\d,]+\.\d\d$/, 'the journal balance');
  assert.match(cells[3], /^-?¥[\d,]+\.\d\d$|^¥-?[\d,]+\.\d\d$/, 'the subject balance');
  await screenshot(page, 'fund-books-1-linked-zh-light');
  pass();
});
