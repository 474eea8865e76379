// Vouchers against the real service: a voucher written line by line in the editor, found in the list,
// reviewed and posted there, and then shown read-only, with the service refusing any change to it.
// The two pages are looked at in Chinese and English.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo } from './lib/pages.mjs';
import { startStack } from './lib/stack.mjs';

let stack;
before(async () => {
  stack = await startStack();
});
after(async () => {
  await stack?.stop();
});

const openPage = (t) => openSignInPage(stack, t, 'vouchers');

const signIn = (page) => signInAsDemo(stack, page);

/** The shown tab's page, so a hidden tab's copy of the same page never answers a locator. */
const shown = (page) => page.locator('[role="tabpanel"]:visible');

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
  await panel.page().getByRole('option', { name: new RegExp(`${code} ${name}`) }).click();
}

const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });

const SUMMARY = '浏览器测试：亚马逊结算回款';
const LINES = [
  { summary: SUMMARY, code: '100201', name: '工商银行基本户', debit: '8650.30' },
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
  const refusal = await page.evaluate(
    async ({ url, voucherId, voucherNo }) => {
      const tokens = JSON.parse(sessionStorage.getItem('tovrel_tokens'));
      const answer = await fetch(`${url}/api/v1/finance/accounting/vouchers`, {
        method: 'PUT',
        headers: {
          'Content-Type': 'application/json',
          'Accept-Language': 'zh-CN',
          Authorization: `Bearer ${tokens.accessToken}`,
          'X-Enterprise-Id': tokens.orgId,
        },
        body: JSON.stringify({ voucherId, voucherType: '记', voucherNo, voucherDate: new Date().toISOString().slice(0, 10), voucherStatus: 1, entries: [] }),
      });
      return { status: answer.status, body: await answer.json() };
    },
    { url: stack.service.url, voucherId, voucherNo },
  );
  assert.equal(refusal.status, 409);
  assert.match(refusal.body.message, /已过账/);
  pass();
});

test('the list and the editor in English', async (t) => {
  const { page, pass } = await openPage(t);
  await page.evaluate(() => localStorage.setItem('tovrel_finance_lang', 'en-US'));
  await page.reload();
  await page.locator('#login-company').waitFor();
  await signIn(page);

  await page.locator('[data-group="vouchers"]').click();
  await page.keyboard.press('Escape');
  const panel = shown(page);
  await listLoaded(panel);
  await panel.getByRole('heading', { name: 'Voucher List' }).waitFor();
  await panel.getByText(/\d+-\d+ of \d+/).waitFor();
  await screenshot(page, 'vouchers-5-list-en-light');

  await panel.getByRole('button', { name: 'New Voucher' }).click();
  await panel.getByRole('heading', { name: 'Journal Voucher' }).waitFor();
  await panel.getByLabel('Line 1 debit amount').fill('200');
  await panel.getByLabel('Line 2 credit amount').fill('150');
  await panel.getByText('Unbalanced, difference 50.00').waitFor();
  await panel.getByRole('button', { name: 'Auto Balance' }).click();
  await panel.getByText('Balanced', { exact: true }).waitFor();
  assert.equal(await panel.getByLabel('Line 5 credit amount').inputValue(), '50.00');
  await screenshot(page, 'vouchers-6-editor-en-light');
  pass();
});
