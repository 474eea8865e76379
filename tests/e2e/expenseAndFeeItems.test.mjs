// Expense management and custom fee items against the real service with the demo company: an entry
// recorded in the day book shows among its day's entries, and a fee item is added, renamed and
// deleted. Each page is looked at in a screenshot at the window's size.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { callService, openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

test('an entry recorded in the day book shows among its day’s entries', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'expense');
  await signInAsDemo(stack, page);
  await openItem(page, 'profit', '费用管理');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '费用管理' }).waitFor();
  const table = panel.getByRole('table', { name: '资金流水列表' });
  await table.locator('tbody tr').first().waitFor();
  await screenshot(page, 'expense-day-book');

  // The entry is also a cost the profit formula reads under a custom fee item, on one SKU.
  const feeItem = await callService(stack, page, 'finance/erp/fin/userItem/saveFinItemName', {
    method: 'POST',
    body: { id: null, name: '浏览器头程' },
  });
  assert.ok(feeItem.status < 300, JSON.stringify(feeItem.json));
  const remark = `浏览器记账 ${Date.now()}`;
  await panel.getByRole('button', { name: '记账' }).click();
  const dialog = page.getByRole('dialog', { name: '记账' });
  await dialog.getByRole('radio', { name: '支出' }).check();
  await dialog.getByLabel('收支项目').selectOption({ label: '其他支出' });
  await dialog.getByLabel('金额').fill('12.34');
  await dialog.getByLabel('自定义费用项').selectOption({ label: '浏览器头程' });
  await dialog.getByLabel('SKU', { exact: true }).fill('E2E-HEAD-SKU');
  await dialog.getByLabel('备注').fill(remark);
  await screenshot(page, 'expense-new-entry');
  await dialog.getByRole('button', { name: '确认' }).click();
  await page.getByText('操作成功！').waitFor();
  await dialog.waitFor({ state: 'hidden' });

  await table.getByRole('button', { name: new RegExp(today()) }).click();
  const day = panel.getByRole('region', { name: `${today()} 明细` });
  const row = day.locator('tr', { hasText: remark });
  await row.waitFor();
  assert.match(await row.innerText(), /其他支出[\s\S]*E2E-HEAD-SKU[\s\S]*-12\.34/);
  assert.equal(await row.getByRole('button', { name: '撤销' }).count(), 1, 'a manual entry can be reversed');
  await screenshot(page, 'expense-day-open');
  pass();
});

test('a custom fee item is added, renamed and deleted', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'customFeeItems');
  await signInAsDemo(stack, page);
  await openItem(page, 'profit', '自定义费用项');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '自定义费用项' }).waitFor();
  const table = panel.getByRole('table', { name: '自定义费用项' });

  await panel.getByRole('button', { name: '新增费用项' }).click();
  let dialog = page.getByRole('dialog', { name: '新增费用项' });
  await dialog.getByLabel('名称').fill('浏览器运费');
  await dialog.getByRole('button', { name: '保存' }).click();
  await page.getByText('已新增').waitFor();
  const added = table.locator('tr', { hasText: '浏览器运费' });
  await added.waitFor();
  assert.match(await added.innerText(), /未使用/);
  await screenshot(page, 'custom-fee-items');

  await added.getByRole('button', { name: '重命名' }).click();
  dialog = page.getByRole('dialog', { name: '重命名费用项' });
  await dialog.getByLabel('名称').fill('浏览器海运费');
  await dialog.getByRole('button', { name: '保存' }).click();
  await page.getByText('已更新').waitFor();
  const renamed = table.locator('tr', { hasText: '浏览器海运费' });
  await renamed.waitFor();
  assert.equal(await table.locator('tr', { hasText: '浏览器运费' }).count(), 0);

  page.once('dialog', (box) => {
    assert.equal(box.message(), '确定删除费用项「浏览器海运费」?');
    void box.accept();
  });
  await renamed.getByRole('button', { name: '删除' }).click();
  await page.getByText('已删除').waitFor();
  await renamed.waitFor({ state: 'detached' });
  pass();
});
