// Auxiliary accounting and single voucher entries in the program against the real service: a
// category and an item added on their pages and both lists exported; an entry of a draft voucher
// tagged with an auxiliary item on the entries page, found there with its tag, and exported.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

// The second demo company: all its periods are open, so its draft vouchers may be changed.
const signIn = (page) => signInAsDemo({ service: { demo: { ...stack.service.demo, company: '云帆贸易' } } }, page);

const notice = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });

async function pick(page, scope, label, option) {
  await scope.getByRole('combobox', { name: label }).click();
  await page.getByRole('listbox').getByRole('option', { name: new RegExp(option) }).click();
}

/** An accounting call with the page's own sign-in, as another window of the program would make it. */
const call = (page, method, path, body) => callService(stack, page, `finance/accounting/${path}`, { method, body });

test('a category and its item are added on their pages, and both lists are exported', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'accounting-entries');
  page.on('dialog', (dialog) => dialog.accept());
  await signIn(page);

  await openItem(page, 'settings', '辅助核算类别');
  let panel = shown(page);
  const types = panel.getByRole('table', { name: '辅助核算类别列表' });
  await types.getByText('客户').waitFor();
  await panel.getByRole('button', { name: '新增类别' }).click();
  const typeDialog = page.getByRole('dialog', { name: '添加辅助核算类别' });
  await typeDialog.getByLabel('类型名称').fill('项目');
  await typeDialog.getByRole('button', { name: '确定' }).click();
  await notice(page, '类型编码不能为空').waitFor();
  await typeDialog.getByLabel('类型编码').fill('PROJ');
  await typeDialog.getByRole('button', { name: '确定' }).click();
  await notice(page, '新增成功').waitFor();
  await typeDialog.waitFor({ state: 'hidden' });
  await types.getByRole('row').filter({ hasText: 'PROJ' }).waitFor();
  // The same code again is the service's refusal, shown under the failure's title.
  await panel.getByRole('button', { name: '新增类别' }).click();
  await typeDialog.getByLabel('类型名称').fill('项目二');
  await typeDialog.getByLabel('类型编码').fill('PROJ');
  await typeDialog.getByRole('button', { name: '确定' }).click();
  await notice(page, '保存失败').filter({ hasText: 'PROJ' }).waitFor();
  await typeDialog.getByRole('button', { name: '取消' }).click();
  const typesFile = page.waitForEvent('download');
  await panel.getByRole('button', { name: '导出' }).click();
  assert.match((await typesFile).suggestedFilename(), /^辅助核算类别_\d+\.xlsx$/);
  await screenshot(page, 'accounting-entries-1-types-zh-light');

  await openItem(page, 'settings', '辅助核算项目');
  panel = shown(page);
  await panel.getByText('请先选择辅助核算类别以查看其下项目').waitFor();
  assert.equal(await panel.getByRole('button', { name: '新增项目' }).isDisabled(), true);
  await pick(page, panel, '辅助核算类别', '项目');
  const items = panel.getByRole('table', { name: '辅助核算项目列表' });
  await items.getByText('该类别下暂无项目').waitFor();
  await panel.getByRole('button', { name: '新增项目' }).click();
  const itemDialog = page.getByRole('dialog', { name: '添加辅助核算项目' });
  assert.equal(await itemDialog.getByRole('combobox', { name: /辅助核算类别/ }).inputValue(), '项目');
  await itemDialog.getByLabel('项目编码').fill('P01');
  await itemDialog.getByLabel('项目名称').fill('独立站');
  await itemDialog.getByRole('button', { name: '确定' }).click();
  await notice(page, '新增成功').last().waitFor();
  const row = items.getByRole('row').filter({ hasText: '独立站' });
  await row.waitFor();
  assert.ok((await row.textContent()).includes('启用'));
  const itemsFile = page.waitForEvent('download');
  await panel.getByRole('button', { name: '导出' }).click();
  assert.match((await itemsFile).suggestedFilename(), /^辅助核算项目_\d+\.xlsx$/);
  await screenshot(page, 'accounting-entries-2-items-zh-light');
  pass();
});

test('an entry is tagged with an auxiliary item on the entries page, listed with its tag, and exported', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'accounting-entries');
  page.on('dialog', (dialog) => dialog.accept());
  await signIn(page);

  // A draft voucher in an open period of the company, made as the editor would.
  const periods = (await call(page, 'GET', 'periods/list')).json;
  const open = periods.find((p) => p.periodStatus === 1);
  const subjects = (await call(page, 'GET', 'subjects/list')).json;
  const id = (code) => subjects.find((s) => s.subjectCode === code).subjectId;
  const made = await call(page, 'POST', 'vouchers', {
    voucherType: '记', voucherNo: '901', voucherDate: open.startDate, voucherStatus: 0,
    entries: [
      { summary: '平台回款待分摊', subjectId: id('100201'), debitAmount: 520 },
      { summary: '平台收入待分摊', subjectId: id('6001'), creditAmount: 520 },
    ],
  });
  assert.equal(made.status, 201, JSON.stringify(made.json));
  const voucherId = made.json.voucherId;

  await openItem(page, 'vouchers', '凭证分录');
  const panel = shown(page);
  const table = panel.getByRole('table', { name: '凭证分录明细' });
  await table.waitFor();
  await panel.getByPlaceholder('请输入关联的凭证ID').fill(voucherId);
  await panel.getByPlaceholder('请输入摘要说明').fill('回款待分摊');
  await panel.getByRole('button', { name: '搜索' }).click();
  const line = table.getByRole('row').filter({ hasText: '平台回款待分摊' });
  await line.waitFor();
  assert.equal(await table.getByRole('row').filter({ hasText: '平台收入待分摊' }).count(), 0);

  await line.getByRole('button', { name: '修改' }).click();
  const dialog = page.getByRole('dialog', { name: '修改凭证分录明细' });
  assert.equal(await dialog.getByLabel('借方金额').inputValue(), '520');
  await pick(page, dialog, '辅助核算类别', '客户');
  await pick(page, dialog, '辅助核算项', 'Amazon 美国');
  await dialog.getByRole('button', { name: '确 定' }).click();
  await notice(page, '修改成功').waitFor();
  await dialog.waitFor({ state: 'hidden' });

  const types = (await call(page, 'GET', 'auxiliary-types/list')).json;
  const customer = types.find((ty) => ty.typeName === '客户');
  const customers = (await call(page, 'GET', `auxiliary-items/list?typeId=${customer.id}`)).json;
  const amazon = customers.find((i) => i.itemName === 'Amazon 美国');
  const cells = await line.getByRole('cell').allTextContents();
  assert.ok(cells.includes('记-901'), cells.join(' | '));
  assert.ok(cells.includes(String(customer.typeId)), cells.join(' | '));
  assert.ok(cells.includes(String(amazon.itemId)), cells.join(' | '));
  await screenshot(page, 'accounting-entries-3-entries-zh-light');

  // Now in use, the item can no longer be deleted.
  const refused = await call(page, 'DELETE', `auxiliary-items/${amazon.id}`);
  assert.equal(refused.status, 409);

  const file = page.waitForEvent('download');
  await panel.getByRole('button', { name: '导出' }).click();
  assert.match((await file).suggestedFilename(), /^entries_\d+\.xlsx$/);
  pass();
});
