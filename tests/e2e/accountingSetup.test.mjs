// The books set up in the program against the real service: a year of periods initialised on the
// periods page, January closed once its voucher is posted, reopened, and closed again from its
// checklist after 结转损益 is generated there and posted; on the subjects page
// a child subject added and moved under another parent by dragging, and back by the menu, and an
// empty code refused while codes come from a coding rule that is not there.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

// The second demo company: its periods are all open, while the first company's months before last
// are closed, and a period reopens only when no later one is closed.
const signIn = (page) => signInAsDemo({ service: { demo: { ...stack.service.demo, company: '云帆贸易' } } }, page);

const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });

/** An accounting call with the page's own sign-in, as another window of the program would make it. */
const call = (page, method, path, body) => callService(stack, page, `finance/accounting/${path}`, { method, body });

test('a year is initialised, January closes once its voucher is posted, reopens, and closes from its checklist', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'accounting-setup');
  page.on('dialog', (dialog) => dialog.accept());
  await signIn(page);
  await openItem(page, 'settings', '会计期间');
  const panel = shown(page);
  await panel.getByRole('list', { name: '会计期间' }).waitFor();
  await screenshot(page, 'accounting-setup-1-periods-zh-light');

  // The year 2000 comes before every period of the demo company, so its January may close first.
  await panel.getByRole('button', { name: '按年初始化' }).click();
  const yearDialog = page.getByRole('dialog', { name: '按年初始化会计期间' });
  await yearDialog.getByLabel('年份').fill('1999');
  await yearDialog.getByRole('button', { name: '确定' }).click();
  await toast(page, '请输入有效年份(2000-2100)').waitFor();
  await yearDialog.getByLabel('年份').fill('2000');
  await yearDialog.getByRole('button', { name: '确定' }).click();
  await toast(page, '2000 年度期间初始化成功').waitFor();
  await yearDialog.waitFor({ state: 'hidden' });
  const january = panel.locator('li[data-period="200001"]');
  await january.waitFor();
  assert.equal(await panel.locator('li[data-period^="2000"]').count(), 12);
  assert.ok((await january.textContent()).includes('2000-01-01 到 2000-01-31'));

  // A voucher of January waiting for review holds the period open.
  const subjects = (await call(page, 'GET', 'subjects/list')).json;
  const id = (code) => subjects.find((s) => s.subjectCode === code).subjectId;
  const made = await call(page, 'POST', 'vouchers', {
    voucherType: '记', voucherNo: '1', voucherDate: '2000-01-20', voucherStatus: 1,
    entries: [
      { summary: '期初收款', subjectId: id('100201'), debitAmount: 300 },
      { summary: '期初收入', subjectId: id('6001'), creditAmount: 300 },
    ],
  });
  assert.equal(made.status, 201);
  await january.getByRole('button', { name: '结账', exact: true }).click();
  await toast(page, '结账失败').waitFor();
  assert.ok((await toast(page, '结账失败').textContent()).includes('还有 1 张凭证未过账'));
  await january.getByText('开启').waitFor();

  // Reviewed and posted, it no longer does.
  assert.equal((await call(page, 'POST', 'vouchers/approve', [made.json.voucherId])).status, 200);
  assert.equal((await call(page, 'POST', 'vouchers/passVouchers', [made.json.voucherId])).status, 200);
  await january.getByRole('button', { name: '结账', exact: true }).click();
  await toast(page, '结账成功').waitFor();
  await january.getByText('已结账').waitFor();
  assert.equal(await january.getByRole('button', { name: '结账', exact: true }).count(), 0);
  await screenshot(page, 'accounting-setup-2-january-closed-zh-light');

  // February cannot be reopened (it is open) and March cannot close before February.
  const march = panel.locator('li[data-period="200003"]');
  await march.getByRole('button', { name: '结账', exact: true }).click();
  await toast(page, '2000年2月 尚未结账').waitFor();

  await january.getByRole('button', { name: '反结账', exact: true }).click();
  await toast(page, '反结账成功').waitFor();
  await january.getByText('开启').waitFor();
  const periods = (await call(page, 'GET', 'periods/list')).json;
  assert.equal(periods.find((p) => p.periodCode === '200001').reopenReason, '手动反结账');

  // Closed again from its checklist: January's income still sits in 6001, so 结转损益 is missing.
  await january.getByRole('button', { name: '月末结账' }).click();
  const monthEnd = page.getByRole('dialog', { name: '2000年1月 月末结账' });
  const item = (name) => monthEnd.getByRole('listitem', { name, exact: true });
  await item('月末凭证').waitFor();
  assert.equal(await item('月末凭证').getAttribute('data-verdict'), 'failing');
  assert.equal(await item('未过账凭证').getAttribute('data-verdict'), 'ok');
  await item('结转损益').getByText('未生成').waitFor();
  await item('结转损益').getByRole('button', { name: '生成', exact: true }).click();
  await toast(page, '结转损益：已生成凭证').waitFor();
  await item('结转损益').getByText(/未过账 转-\d+/).waitFor();
  const label = (await item('结转损益').getByText(/未过账 转-\d+/).textContent()).replace('未过账 ', '');
  assert.equal(await item('未过账凭证').getAttribute('data-verdict'), 'failing');
  await screenshot(page, 'accounting-setup-2b-month-end-zh-light');

  // Closing with a failing item asks first, naming it; the unposted voucher is still refused.
  // The question comes before the answer; an earlier refusal's toast may still be on screen.
  const asked = page.waitForEvent('dialog');
  await monthEnd.getByRole('button', { name: '结账', exact: true }).click();
  const question = (await asked).message();
  assert.ok(question.includes('还有未通过的结账检查') && question.includes(label), question);
  await toast(page, '2000年1月 还有 1 张凭证未过账').first().waitFor();

  // Its link opens the voucher list filtered to January's unposted vouchers: the carry-over alone.
  await item('未过账凭证').getByRole('button', { name: '查看凭证' }).click();
  await monthEnd.waitFor({ state: 'hidden' });
  const vouchers = shown(page);
  await vouchers.getByText('共 1 条').waitFor();
  await vouchers.locator('tbody').filter({ hasText: label }).first().waitFor();

  const checklist = (await call(page, 'GET', `closing/checklist?periodId=${periods.find((p) => p.periodCode === '200001').periodId}`)).json;
  const carry = checklist.monthEnd.vouchers.find((v) => v.kind === 'profit_and_loss').voucher.voucherId;
  assert.equal((await call(page, 'POST', 'vouchers/approve', [carry])).status, 200);
  assert.equal((await call(page, 'POST', 'vouchers/passVouchers', [carry])).status, 200);

  // Every item of the books passes now, and the month closes; the funds side's own comparison is asked
  // about only when it can be read and fails.
  await openItem(page, 'settings', '会计期间');
  const again = shown(page).locator('li[data-period="200001"]');
  await again.getByRole('button', { name: '月末结账' }).click();
  await item('月末凭证').waitFor();
  for (const name of ['未过账凭证', '结算单入账', '汇率', '月末凭证'])
    assert.equal(await item(name).getAttribute('data-verdict'), 'ok', name);
  await item('结转损益').getByText(`已过账 ${label}`).waitFor();
  const funds = await callService(stack, page, 'finance/erp/fund-books/check?month=2000-01');
  const fundsFail = funds.status === 200 && (funds.json.disagreeing > 0 || funds.json.unbooked > 0);
  const fundsVerdict = funds.status !== 200 ? 'unavailable' : fundsFail ? 'failing' : 'ok';
  await monthEnd.locator(`li[aria-label="资金与账簿核对"][data-verdict="${fundsVerdict}"]`).waitFor();
  const askedAgain = page.waitForEvent('dialog');
  await monthEnd.getByRole('button', { name: '结账', exact: true }).click();
  const lastQuestion = (await askedAgain).message();
  if (fundsFail) assert.ok(lastQuestion.includes('个资金账户与科目余额不符'), lastQuestion);
  else assert.equal(lastQuestion, '是否确认对期间「2000年1月」执行结账？');
  await toast(page, '结账成功').first().waitFor();
  await monthEnd.waitFor({ state: 'hidden' });
  await again.getByText('已结账').waitFor();
  pass();
});

test('a child subject is added and moved under another parent by dragging, and back by the menu', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'accounting-setup');
  page.on('dialog', (dialog) => dialog.accept());
  await signIn(page);
  await openItem(page, 'settings', '会计科目');
  const panel = shown(page);
  const table = panel.getByRole('table', { name: '会计科目' });
  const row = (code) => table.locator(`tr[data-subject="${code}"]`);
  // By the parent's own cell: the row's text holds its code too, and "101204" contains "1012".
  const underParent = (code, parent) => row(code).filter({ has: page.getByRole('cell', { name: parent, exact: true }) });
  await row('1012').waitFor();
  await screenshot(page, 'accounting-setup-3-subjects-zh-light');

  // A child of 1012 without a code: the service gives it the next one under its parent.
  await row('1012').getByRole('button', { name: '新增', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: '添加会计科目' });
  await dialog.getByLabel('科目名称').fill('亚马逊钱包');
  await dialog.getByLabel('借方').check();
  await dialog.getByRole('button', { name: '确定' }).click();
  await toast(page, '新增成功').waitFor();
  const child = row('101204');
  await child.waitFor();
  assert.deepEqual((await child.getByRole('cell').allTextContents()).slice(1, 4), ['亚马逊钱包', '二级', '1012']);

  // Only the top level and 1012's children shown, so both rows are on the screen for the drag.
  await panel.getByRole('button', { name: '全部折叠' }).click();
  await row('1012').getByRole('button', { name: '1012' }).click();
  await child.waitFor();

  // Dragged onto 1002: it asks, moves and shows the new parent.
  const moved = page.waitForResponse((r) => r.url().endsWith('/finance/accounting/subjects') && r.request().method() === 'PUT');
  await child.dragTo(row('1002'));
  assert.equal((await moved).status(), 200);
  await toast(page, '已更新父级科目').waitFor();
  // The tree stays collapsed as it was left: 1002 is opened by hand to show its new child.
  await row('1002').getByRole('button', { name: '1002' }).click();
  await underParent('101204', '1002').waitFor();
  assert.equal((await row('101204').getByRole('cell').nth(3).textContent()), '1002');
  await screenshot(page, 'accounting-setup-4-subject-moved-zh-light');

  // Dragged onto its own child, 1002 finds no drop target: nothing is asked or sent.
  await row('1002').dragTo(row('100201'));
  assert.equal(await row('1002').getByRole('cell').nth(3).textContent(), '—');

  // Back under 1012 without a mouse: the menu way.
  await row('101204').getByRole('button', { name: '移动到…' }).click();
  const move = page.getByRole('dialog', { name: /移动/ });
  await move.getByLabel('新的父级科目').selectOption('1012');
  await move.getByRole('button', { name: '确定' }).click();
  await toast(page, '已更新父级科目').last().waitFor();
  await underParent('101204', '1012').waitFor();
  assert.equal(await row('101204').getByRole('cell').nth(3).textContent(), '1012');

  // Codes from a coding rule switched on with no rule SUBJECT kept: an empty code is refused, not
  // made up by the chart, and the dialog stays open. The notices above stack over the header's right
  // end, where 科目设置 is, and a pointer resting on them keeps them: wait until they have gone.
  await page.waitForFunction(() => !document.querySelector('[data-sonner-toast]'), null, { timeout: 15_000 });
  await panel.getByRole('button', { name: '科目设置' }).click();
  // The switch is enabled once the settings have been read, and shows a change once it is saved.
  const fromRule = (state) => page.getByRole('checkbox', { name: /科目编码留空时按编码规则生成/, disabled: false, ...state });
  await fromRule({ checked: false }).click();
  await toast(page, '科目设置已保存').waitFor();
  await fromRule({ checked: true }).waitFor();
  await screenshot(page, 'accounting-setup-5-subject-settings-zh-light');
  await page.keyboard.press('Escape');
  await row('1012').getByRole('button', { name: '新增', exact: true }).click();
  await dialog.getByLabel('科目名称').fill('规则编码');
  await dialog.getByLabel('借方').check();
  await dialog.getByRole('button', { name: '确定' }).click();
  await toast(page, '没有启用的该编码规则').waitFor();
  assert.equal(await dialog.isVisible(), true);
  await dialog.getByRole('button', { name: '取消' }).click();
  assert.equal(await table.locator('tr').filter({ hasText: '规则编码' }).count(), 0);
  await panel.getByRole('button', { name: '科目设置' }).click();
  await fromRule({ checked: true }).click();
  await fromRule({ checked: false }).waitFor();
  pass();
});
