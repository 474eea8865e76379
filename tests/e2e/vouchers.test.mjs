// Vouchers against the real service: a voucher written line by line in the editor, found in the list,
// reviewed and posted there, and then shown read-only, with the service refusing any change to it.
// The two pages are looked at in Chinese and English.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { test } from 'node:test';
import { artifactsDir } from './lib/paths.mjs';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';
import { assertAccessible } from './lib/axe.mjs';

const stack = stackForFile();

const openPage = (t) => openSignInPage(stack, t, 'vouchers');

const signIn = (page) => signInAsDemo(stack, page);

/** Waits until the voucher table has an answer: neither loading nor empty. */
async function listLoaded(panel) {
  const table = panel.getByRole('table', { name: /凭证列表|Voucher list/ });
  await table.waitFor();
  await panel.page().waitForFunction((el) => !el.hasAttribute('aria-busy'), await table.elementHandle());
  return table;
}

async function pickSubject(panel, line, code, name) {
  const row = panel.getByRole('table', { name: /明细/ }).getByRole('row').nth(line);
  const picker = row.getByRole('combobox');
  await picker.click();
  await picker.fill(code);
  // Leaf subjects are listed by code and their whole path, ending in the leaf's own name.
  await panel.page().getByRole('option', { name: new RegExp(`^${code}.*${name}$`) }).click();
}

const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });

const SUMMARY = '浏览器测试：亚马逊结算回款';
const LINES = [
  { summary: SUMMARY, code: '100201', name: '招商银行基本户', debit: '8650.30' },
  { summary: '平台佣金', code: '660101', name: '平台佣金', debit: '1149.70' },
  { summary: '确认销售收入', code: '6001', name: '主营业务收入', credit: '8964.60' },
  { summary: '销项税额', code: '22210102', name: '销项税额', credit: '835.4' },
];

test('a voucher of four lines is written, found, reviewed and posted, and then refused any change', async (t) => {
  const { page, pass } = await openPage(t);
  page.on('dialog', (dialog) => dialog.accept());
  await signIn(page);

  await page.locator('[data-group="vouchers"]').click();
  await page.keyboard.press('Escape');
  let panel = shown(page);
  await listLoaded(panel);
  await screenshot(page, 'vouchers-1-list-zh-light');

  // The editor, in the list's tab, with the service's next number for 记 and today.
  await panel.getByRole('button', { name: '凭证录入' }).click();
  const number = panel.getByLabel('凭证号');
  await page.waitForFunction((el) => el.value !== '', await number.elementHandle());
  const voucherNo = await number.inputValue();
  assert.match(voucherNo, /^\d{3,}$/);

  for (const [index, line] of LINES.entries()) {
    await panel.getByLabel(`第 ${index + 1} 行摘要`).fill(line.summary);
    await pickSubject(panel, index + 1, line.code, line.name);
    if (line.debit) await panel.getByLabel(`第 ${index + 1} 行借方金额`).fill(line.debit);
    if (line.credit) await panel.getByLabel(`第 ${index + 1} 行贷方金额`).fill(line.credit);
  }
  const chip = panel.getByTestId('balance-chip');
  assert.equal(await chip.textContent(), '借贷平衡');
  assert.ok((await panel.textContent()).includes('借方合计：9,800.00'));
  await screenshot(page, 'vouchers-2-editor-zh-light');

  const created = page.waitForResponse((r) => r.url().endsWith('/api/v1/finance/accounting/vouchers') && r.request().method() === 'POST');
  await panel.getByRole('button', { name: '保存', exact: true }).first().click();
  assert.equal((await created).status(), 201);
  await toast(page, '新增成功').waitFor();

  // Back on the list: found by its summary, one voucher of four rows, pending review.
  panel = shown(page);
  await listLoaded(panel);
  await panel.getByRole('button', { name: '高级筛选' }).click();
  await page.getByRole('dialog').getByLabel('记录摘要').fill(SUMMARY);
  await page.getByRole('dialog').getByRole('button', { name: '搜索' }).click();
  const table = await listLoaded(panel);
  await panel.getByText('共 1 条').waitFor();
  const voucher = table.locator('tbody').filter({ hasText: `记-${voucherNo}` });
  assert.equal(await voucher.getByRole('row').count(), 4);
  assert.equal(await voucher.locator('td[rowspan="4"]').filter({ hasText: '待审核' }).count(), 1);
  assert.ok((await voucher.textContent()).includes('8,650.30'));

  await voucher.getByRole('checkbox', { name: '选择凭证' }).check();
  await panel.getByRole('button', { name: '审核', exact: true }).click();
  await toast(page, '审核凭证成功').waitFor();
  await voucher.getByText('已审核').waitFor();
  assert.equal(await voucher.getByRole('checkbox').isChecked(), false, 'a review that went through empties the selection');

  // Posting it twice: the second time the service refuses, and the page says so instead of success.
  await voucher.getByRole('checkbox', { name: '选择凭证' }).check();
  await panel.getByRole('button', { name: '过账', exact: true }).click();
  await toast(page, '过账凭证成功').waitFor();
  await voucher.getByText('已过账').waitFor();
  await voucher.getByRole('checkbox', { name: '选择凭证' }).check();
  await panel.getByRole('button', { name: '过账', exact: true }).click();
  await toast(page, '不能过账').waitFor();
  assert.equal(await voucher.getByRole('checkbox').isChecked(), true, 'a refused post keeps the selection');
  await screenshot(page, 'vouchers-3-list-posted-zh-light');

  // Opened again, the posted voucher is shown read-only: nothing in the editor can send it.
  const voucherId = await voucher.getAttribute('data-group-key');
  await voucher.getByRole('button', { name: '编辑' }).click();
  panel = shown(page);
  await panel.getByText('此凭证已过账，只能查看，不能修改').waitFor();
  assert.equal(await panel.getByRole('button', { name: /^(暂存|保存|保存并新增|自动平衡|新增行)$/ }).count(), 0);
  assert.equal(await panel.getByRole('spinbutton').count(), 0);
  assert.equal(await panel.getByLabel('凭证号').getAttribute('readonly'), '');
  assert.ok((await panel.textContent()).includes('8,650.30'));
  await screenshot(page, 'vouchers-4-editor-posted-zh-light');

  // And the service refuses a change sent to it anyway.
  const refusal = await callService(stack, page, 'finance/accounting/vouchers', {
    method: 'PUT',
    body: { voucherId, voucherType: '记', voucherNo, voucherDate: new Date().toISOString().slice(0, 10), voucherStatus: 1, entries: [] },
    language: 'zh-CN',
  });
  assert.equal(refusal.status, 409);
  assert.match(refusal.json.message, /已过账/);
  pass();
});

test('the list and the editor in English', async (t) => {
  const { page, pass } = await openPage(t);
  await page.evaluate(() => localStorage.setItem('tovrel_finance_lang', 'en-US'));
  await page.reload();
  await page.locator('#login-company').waitFor();
  await signIn(page);
  const focusedIn = () => page.evaluate(() => (document.activeElement === document.body ? 'body' : document.activeElement?.closest('[role="tabpanel"]') ? 'page' : 'shell'));
  // The focus moves once the closed question's page has drawn its heading, a moment after it closes.
  await page.waitForFunction(() => document.activeElement !== document.body, null, { timeout: 5000 }).catch(() => {});
  assert.notEqual(await focusedIn(), 'body', 'the save-password question leaves the focus on the page');

  // By keyboard alone: the rail's group menu, the list, a voucher; the focus is never dropped on the body.
  await page.locator('[data-group="vouchers"]').focus();
  await page.keyboard.press('ArrowDown');
  await page.getByRole('menu', { name: 'Vouchers' }).getByRole('menuitem', { name: 'Voucher List' }).waitFor();
  await page.keyboard.press('Enter');
  const panel = shown(page);
  await listLoaded(panel);
  await panel.getByRole('heading', { name: 'Voucher List' }).waitFor();
  await page.waitForFunction(() => document.activeElement?.closest('[role="tabpanel"]'));
  await panel.getByText(/\d+-\d+ of \d+/).waitFor();
  await screenshot(page, 'vouchers-5-list-en-light');
  await assertAccessible(page, 'the English voucher list');

  await panel.locator('tbody button').filter({ hasText: /^.+-\d+$/ }).first().focus();
  await page.keyboard.press('Enter');
  await panel.getByRole('heading', { name: 'Journal Voucher' }).waitFor();
  await page.waitForFunction(() => document.activeElement?.closest('[role="tabpanel"]'));
  assert.equal(await focusedIn(), 'page', 'an opened voucher keeps the focus in its page');
  await assertAccessible(page, 'an English voucher');
  await panel.getByRole('button', { name: 'Back to List' }).first().click();
  await listLoaded(panel);

  await panel.getByRole('button', { name: 'New Voucher' }).click();
  await panel.getByRole('heading', { name: 'Journal Voucher' }).waitFor();
  await panel.getByLabel('Line 1 debit amount').fill('200');
  await panel.getByLabel('Line 2 credit amount').fill('150');
  await panel.getByText('Unbalanced, difference 50.00').waitFor();
  await panel.getByRole('button', { name: 'Auto Balance' }).click();
  await panel.getByText('Balanced', { exact: true }).waitFor();
  assert.equal(await panel.getByLabel('Line 5 credit amount').inputValue(), '50.00');
  await screenshot(page, 'vouchers-6-editor-en-light');

  // The date as the program writes dates, its calendar in the interface's language, both by keyboard.
  const date = panel.getByLabel('Voucher Date');
  const day = await date.inputValue();
  assert.match(day, /^\d{4}-\d{2}-\d{2}$/);
  await date.focus();
  await page.keyboard.press('Alt+ArrowDown');
  const calendar = page.getByRole('grid', { name: /^[A-Z][a-z]+ \d{4}$/ });
  await calendar.waitFor();
  assert.deepEqual(await calendar.getByRole('columnheader').allTextContents(), ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat']);
  await assertAccessible(page, 'the English calendar of a voucher date');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Enter');
  await calendar.waitFor({ state: 'hidden' });
  const dayBefore = new Date(Date.parse(`${day}T00:00:00Z`) - 86_400_000).toISOString().slice(0, 10);
  assert.equal(await date.inputValue(), dayBefore);
  assert.equal(await date.evaluate((input) => input === document.activeElement), true, 'the focus returns to the date');
  pass();
});

test('a voucher entered by keyboard alone is saved with Ctrl+S, reversed after posting, and printed as a voucher', async (t) => {
  const { page, pass } = await openPage(t);
  page.on('dialog', (dialog) => dialog.accept());
  await signIn(page);
  await page.locator('[data-group="vouchers"]').click();
  await page.keyboard.press('Escape');
  let panel = shown(page);
  await listLoaded(panel);
  await panel.getByRole('button', { name: '凭证录入' }).click();
  const number = panel.getByLabel('凭证号');
  await page.waitForFunction((el) => el.value !== '', await number.elementHandle());
  const voucherNo = await number.inputValue();

  const summary = '键盘录入：亚马逊结算回款';
  const keys = (text) => page.keyboard.type(text);
  const enter = () => page.keyboard.press('Enter');
  /** In the subject cell: the code, then Enter once the list offers it. */
  const subject = async (code) => {
    await keys(code);
    await page.getByRole('option', { name: new RegExp(`^${code}`) }).first().waitFor();
    await enter();
  };
  // The only pointer-free way in: focus goes to the first summary, and the keyboard does the rest.
  await panel.getByLabel('第 1 行摘要').focus();
  await keys(summary);
  await enter();
  await subject('100201');
  await keys('8650.30');
  await enter();
  await enter();
  await keys('//');
  await enter();
  await subject('660101');
  await keys('1149.7');
  await enter();
  await enter();
  await keys('确认销售收入');
  await enter();
  await subject('6001');
  await enter();
  await keys('8964.60');
  await enter();
  await keys('销项税额');
  await enter();
  await subject('22210102');
  await enter();
  await keys('=');

  assert.equal(await panel.getByLabel('第 2 行摘要').inputValue(), summary, '"//" copied the summary above');
  assert.equal(await panel.getByLabel('第 4 行贷方金额').inputValue(), '835.40', '"=" balanced the voucher');
  assert.equal(await panel.getByLabel('第 2 行借方金额').inputValue(), '1,149.70', 'an amount is formatted once left');
  assert.match(await panel.getByLabel('第 1 行科目').inputValue(), /^100201 .*招商银行基本户$/);
  assert.equal(await panel.getByTestId('balance-chip').textContent(), '借贷平衡');
  assert.match(await panel.getByTestId('capital-total').textContent(), /玖仟捌佰元整/);
  await screenshot(page, 'vouchers-7-keyboard-entry-zh-light');

  const created = page.waitForResponse((r) => r.url().endsWith('/api/v1/finance/accounting/vouchers') && r.request().method() === 'POST');
  await page.keyboard.press('Control+s');
  const saved = await created;
  assert.equal(saved.status(), 201);
  const sent = saved.request().postDataJSON();
  assert.deepEqual(
    sent.entries.map((e) => [e.summary, e.debitAmount, e.creditAmount]),
    [
      [summary, 8650.3, 0],
      [summary, 1149.7, 0],
      ['确认销售收入', 0, 8964.6],
      ['销项税额', 0, 835.4],
    ],
  );
  await toast(page, '新增成功').waitFor();

  // Reviewed and posted from the list, then reversed from the editor.
  panel = shown(page);
  await listLoaded(panel);
  await panel.getByRole('button', { name: '高级筛选' }).click();
  await page.getByRole('dialog').getByLabel('记录摘要').fill(summary);
  await page.getByRole('dialog').getByRole('button', { name: '搜索' }).click();
  let table = await listLoaded(panel);
  const original = table.locator('tbody').filter({ hasText: `记-${voucherNo}` });
  for (const [action, done] of [
    ['审核', '审核凭证成功'],
    ['过账', '过账凭证成功'],
  ]) {
    await original.getByRole('checkbox', { name: '选择凭证' }).check();
    await panel.getByRole('button', { name: action, exact: true }).click();
    await toast(page, done).waitFor();
  }
  await original.getByText('已过账').waitFor();
  await original.getByRole('button', { name: '编辑' }).click();
  panel = shown(page);
  await panel.getByRole('heading', { name: '查看凭证' }).waitFor();
  const reversed = page.waitForResponse((r) => r.url().endsWith('/finance/accounting/vouchers/reverse'));
  await panel.getByRole('button', { name: '红冲' }).click();
  const reversal = await (await reversed).json();
  assert.equal(reversal.voucherStatus, 1);
  assert.equal(reversal.remark, `冲销 记-${voucherNo}`);
  assert.deepEqual(
    reversal.entries.map((e) => [e.debitCents, e.creditCents]),
    [
      [-865030, 0],
      [-114970, 0],
      [0, -896460],
      [0, -83540],
    ],
  );
  await toast(page, '已生成红冲凭证').waitFor();
  await panel.getByRole('heading', { name: '编辑凭证' }).waitFor();
  assert.equal(await panel.getByLabel('备注').inputValue(), `冲销 记-${voucherNo}`);
  await screenshot(page, 'vouchers-8-reversal-zh-light');

  // The original, printed from the list: the print dialog sees only the voucher form.
  await panel.getByRole('button', { name: '返回列表' }).click();
  panel = shown(page);
  table = await listLoaded(panel);
  await page.evaluate(() => {
    window.print = () => {
      window.printedCopy = document.querySelector('.voucher-print')?.cloneNode(true);
    };
  });
  const posted = table.locator('tbody').filter({ hasText: `记-${voucherNo}` }).filter({ hasText: '已过账' });
  await posted.getByRole('checkbox', { name: '选择凭证' }).check();
  await panel.getByRole('button', { name: '打印', exact: true }).click();
  await page.waitForFunction(() => window.printedCopy);
  await page.evaluate(() => document.body.appendChild(window.printedCopy));
  const printedText = await page.locator('body > .voucher-print').innerText();
  for (const expected of ['记账凭证', `凭证号：记-${voucherNo}`, '合计：玖仟捌佰元整', '8,650.30', '制单：', '审核：', '记账：']) {
    assert.ok(printedText.includes(expected), `the printed voucher shows ${expected}`);
  }
  const pdf = join(artifactsDir, 'vouchers-9-printed.pdf');
  await page.pdf({ path: pdf, format: 'A4', printBackground: true });
  execFileSync('pdftoppm', ['-png', '-r', '70', '-f', '1', '-l', '1', '-singlefile', pdf, join(artifactsDir, 'vouchers-9-printed-page1')]);
  const pages = execFileSync('pdfinfo', [pdf]).toString();
  assert.match(pages, /Pages:\s+1\b/, 'one voucher prints on one page');
  await page.evaluate(() => window.printedCopy.remove());
  pass();
});
