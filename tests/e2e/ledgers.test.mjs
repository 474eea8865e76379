// The ledgers against the real service: a voucher posted through the service's own calls shows in the
// detail ledger with the balance it leaves; the general ledger opens that subject's entries of the
// period and an entry opens its voucher read-only, all in the one tab; the subject balances total
// the books once and come out even. The pages are looked at in Chinese and English.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { test } from 'node:test';
import { assertAccessible } from './lib/axe.mjs';
import { screenshot } from './lib/browser.mjs';
import { artifactsDir } from './lib/paths.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const openPage = (t) => openSignInPage(stack, t, 'ledgers');

const signIn = (page) => signInAsDemo(stack, page);

const tabs = (page) => page.getByRole('tablist', { name: /打开的功能页|Open pages/ }).getByRole('tab');

async function tableLoaded(panel, name) {
  const table = panel.getByRole('table', { name });
  await table.waitFor();
  await panel.page().waitForFunction((el) => !el.hasAttribute('aria-busy'), await table.elementHandle());
  return table;
}

async function pickSubject(panel, code, name) {
  const picker = panel.getByRole('combobox', { name: /会计科目|Subject/ });
  await picker.click();
  await picker.fill(code);
  await panel.page().getByRole('option', { name: new RegExp(`^\\s*${code} ${name}`) }).click();
}

const cents = (text) => Math.round(Number(text.replace(/[(),]/g, '')) * 100) * (text.trim().startsWith('(') ? -1 : 1);
const money = (c) => {
  const body = (Math.abs(c) / 100).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return c < 0 ? `(${body})` : body;
};

const SUMMARY_IN = '浏览器测试：账簿现金存入';
const SUMMARY_OUT = '浏览器测试：账簿现金支取';
const AMOUNT_IN = 1234_56;
const AMOUNT_OUT = 200_00;

test('a posted voucher reaches the ledgers; general → detail → voucher in one tab; the balances total once', async (t) => {
  const { page, pass } = await openPage(t);
  await signIn(page);

  // The current period, the cash subject's closing balance in it before the vouchers, and two
  // vouchers between cash and the bank.
  const periods = (await callService(stack, page, 'finance/accounting/periods/list')).json;
  const current = periods.find((p) => p.isCurrent === 1);
  assert.ok(current, 'the demo books have a current period');
  const subjects = (await callService(stack, page, 'finance/accounting/subjects/list')).json;
  const idOf = (code) => subjects.find((s) => s.subjectCode === code).subjectId;
  const ledgerBefore = await callService(stack, page, 'finance/accounting/general-ledger/listInfo', {
    method: 'POST',
    body: { subjectId: idOf('1001'), period: current.periodCode },
  });
  const closingBefore = ledgerBefore.json.rows[0]?.endBalanceCents ?? 0;

  const post = async (voucherType, voucherDate, summary, cashSide, amount) => {
    const next = await callService(stack, page, 'finance/accounting/vouchers/nextVoucherNo', { method: 'POST', body: { voucherType, voucherDate } });
    const voucherNo = next.json.voucherNo;
    const line = (code, debit) => ({ summary, subjectId: idOf(code), debitAmount: debit ? amount / 100 : null, creditAmount: debit ? null : amount / 100 });
    const made = await callService(stack, page, 'finance/accounting/vouchers', {
      method: 'POST',
      body: { voucherType, voucherNo, voucherDate, voucherStatus: 1, entries: [line('1001', cashSide === 'debit'), line('100201', cashSide !== 'debit')] },
    });
    assert.equal(made.status, 201, JSON.stringify(made.json));
    for (const step of ['approve', 'passVouchers']) {
      const moved = await callService(stack, page, `finance/accounting/vouchers/${step}`, { method: 'POST', body: [made.json.voucherId] });
      assert.equal(moved.status, 200, `${step}: ${JSON.stringify(moved.json)}`);
    }
    return voucherNo;
  };
  // Cash in on the period's first day, part of it out on its last, so the out is the last cash entry.
  await post('收', current.startDate, SUMMARY_IN, 'debit', AMOUNT_IN);
  const voucherNo = await post('付', current.endDate, SUMMARY_OUT, 'credit', AMOUNT_OUT);
  const closing = closingBefore + AMOUNT_IN - AMOUNT_OUT;

  // The general ledger, narrowed to cash in the current period: one row closing at the new balance.
  await openItem(page, 'ledger', '总账');
  const panel = shown(page);
  let table = await tableLoaded(panel, '总账');
  const tabCount = await tabs(page).count();
  await pickSubject(panel, '1001', '库存现金');
  await panel.getByLabel('会计期间').selectOption(current.periodCode);
  await panel.getByRole('button', { name: '搜索' }).click();
  await page.waitForFunction(
    (el) => !el.hasAttribute('aria-busy') && el.querySelectorAll('tbody tr').length === 1 && el.textContent.includes('库存现金'),
    await table.elementHandle(),
  );
  const generalRow = table.getByRole('row').nth(1);
  const generalCells = await generalRow.getByRole('cell').allTextContents();
  assert.equal(generalCells[0], current.periodCode);
  assert.equal(cents(generalCells[6]), closing, `closing balance in ${generalCells.join(' | ')}`);
  assert.equal(generalCells[7], '借');
  await screenshot(page, 'ledgers-1-general-zh-light');

  // The subject's name opens the detail ledger of that subject and period, in the same tab.
  await generalRow.getByRole('button', { name: '库存现金' }).click();
  await page.locator('[role="tabpanel"][data-tab-path="/accounting/ledger/detail"]:visible').waitFor();
  assert.equal(await tabs(page).count(), tabCount, 'no tab was added');
  table = await tableLoaded(panel, '明细账');
  const label = `付-${voucherNo}`;
  const entry = table.getByRole('row').filter({ hasText: SUMMARY_OUT });
  await entry.waitFor();
  const entryCells = await entry.getByRole('cell').allTextContents();
  assert.equal(entryCells[0], current.endDate);
  assert.equal(entryCells[1], label);
  assert.equal(cents(entryCells[4]), AMOUNT_OUT);
  assert.equal(cents(entryCells[5]), closing, 'the balance after the last entry is the closing balance');
  assert.equal(entryCells[6], '借');
  // Only the period's entries are listed, and each balance follows from the one before it.
  const rows = await table.getByRole('row').all();
  assert.ok(rows.length >= 3, 'both entries are listed');
  let previous;
  for (const row of rows.slice(1)) {
    const cells = await row.getByRole('cell').allTextContents();
    assert.ok(cells[0].startsWith(`${current.periodCode.slice(0, 4)}-${current.periodCode.slice(4)}`), `${cells[0]} is in ${current.periodCode}`);
    if (previous !== undefined) assert.equal(cents(cells[5]), previous + cents(cells[3]) - cents(cells[4]), cells.join(' | '));
    previous = cents(cells[5]);
  }
  await panel.getByRole('button', { name: '清除会计期间' }).waitFor();
  await screenshot(page, 'ledgers-2-detail-zh-light');

  // The entry's voucher opens read-only in the editor, still in the same tab, and goes back.
  await entry.getByRole('button', { name: label }).click();
  await panel.getByRole('status').filter({ hasText: '已过账' }).waitFor();
  assert.equal(await tabs(page).count(), tabCount);
  assert.equal(await panel.getByRole('button', { name: '保存', exact: true }).count(), 0, 'nothing to save');
  assert.equal(await panel.getByLabel('凭证号').inputValue(), voucherNo);
  await screenshot(page, 'ledgers-3-voucher-readonly-zh-light');
  await panel.getByRole('button', { name: '返回', exact: true }).click();
  table = await tableLoaded(panel, '明细账');
  await table.getByRole('row').filter({ hasText: SUMMARY_OUT }).waitFor();
  await panel.getByRole('button', { name: '返回总账' }).click();
  table = await tableLoaded(panel, '总账');
  assert.equal(await table.getByRole('row').count(), 2, 'the general ledger comes back narrowed as it was left');

  // The same ledger as a book: cash over the current year, month totals and the year to date, and on
  // paper A4 landscape sheets that break with 过次页 and pick up with 承前页.
  await panel.getByRole('radio', { name: '账簿' }).click();
  const book = panel.getByRole('table', { name: '总分类账 1001' });
  await book.waitFor();
  const bookRows = await book.locator('tbody tr').count();
  assert.ok(bookRows > 22, `a year of months fills more than one sheet (${bookRows} rows)`);
  const lastMonth = book.locator('tbody tr[data-row-kind="MONTH_TOTAL"]').last();
  const lastCells = await lastMonth.getByRole('cell').allTextContents();
  assert.equal(lastCells[1], '本月合计');
  assert.equal(lastCells[4], '借');
  assert.equal(cents(lastCells[5]), closing, 'the book closes the month at the ledger\'s balance');
  await screenshot(page, 'ledgers-2b-general-book-zh-light');
  await page.evaluate(() => {
    window.print = () => {
      window.printedBook = document.querySelector('.book-print')?.cloneNode(true);
    };
  });
  await panel.getByRole('button', { name: '打印账簿' }).click();
  await page.waitForFunction(() => window.printedBook);
  await page.evaluate(() => document.body.appendChild(window.printedBook));
  await page.emulateMedia({ media: 'print' });
  const bookPdf = join(artifactsDir, 'ledgers-2c-book-printed.pdf');
  await page.pdf({ path: bookPdf, preferCSSPageSize: true, printBackground: true });
  await page.emulateMedia({ media: 'screen' });
  await page.evaluate(() => window.printedBook.remove());
  assert.match(execFileSync('pdfinfo', [bookPdf]).toString(), /Page size:\s+84\d(\.\d+)? x 59\d(\.\d+)? pts/, 'A4 landscape');
  const sheets = execFileSync('pdftotext', ['-layout', bookPdf, '-']).toString().split('\f');
  assert.match(sheets[0], /总分类账/);
  assert.match(sheets[0], /1001 库存现金/);
  assert.match(sheets[0], /过次页/);
  assert.match(sheets[1], /承前页/, 'the second sheet picks up what the first carried');
  assert.match(sheets[1], /第 ?2 ?页/);
  await panel.getByRole('radio', { name: '列表' }).click();
  await tableLoaded(panel, '总账');

  // Subject balances of the current period: the totals count each amount once, so they come out
  // even and equal the sums over the top-level subjects.
  await openItem(page, 'ledger', '科目余额');
  const balances = shown(page);
  await tableLoaded(balances, '科目余额表');
  const bar = balances.getByRole('group', { name: '合计' });
  await bar.waitFor();
  const totals = {};
  for (const key of ['beginDebit', 'beginCredit', 'debitTotal', 'creditTotal', 'endDebit', 'endCredit'])
    totals[key] = cents(await bar.locator(`[data-total="${key}"] b`).textContent());
  assert.equal(totals.beginDebit, totals.beginCredit, JSON.stringify(totals));
  assert.equal(totals.debitTotal, totals.creditTotal, JSON.stringify(totals));
  assert.equal(totals.endDebit, totals.endCredit, JSON.stringify(totals));
  const top = subjects.filter((s) => s.parentCode === '0' && s.status === 1).map((s) => s.subjectCode);
  const movement = await callService(stack, page, 'finance/accounting/subject-balance/balances', {
    method: 'POST',
    body: { startPeriod: current.periodCode, subjectCodes: top, amountType: 'DEBIT_TOTAL' },
  });
  const topDebits = Object.values(movement.json.balancesCents).reduce((sum, c) => sum + c, 0);
  assert.equal(totals.debitTotal, topDebits);
  assert.ok(totals.debitTotal >= AMOUNT_IN + AMOUNT_OUT, 'the period holds the vouchers posted here');
  // Cash's own row carries the new closing balance on the debit side.
  const cash = balances.getByRole('table', { name: '科目余额表' }).getByRole('row').filter({ hasText: '库存现金' }).first();
  assert.equal(await cash.getByRole('cell').nth(7).textContent(), money(closing));
  await bar.scrollIntoViewIfNeeded();
  await screenshot(page, 'ledgers-4-subject-balance-zh-light');
  await assertAccessible(page, 'the subject balances');
  pass();
});

test('the ledgers in English', async (t) => {
  const { page, pass } = await openPage(t);
  await page.evaluate(() => localStorage.setItem('tovrel_finance_lang', 'en-US'));
  await page.reload();
  await page.locator('#login-company').waitFor();
  await signIn(page);
  await openItem(page, 'ledger', 'General Ledger');
  const panel = shown(page);
  await tableLoaded(panel, 'General ledger');
  await panel.getByRole('columnheader', { name: 'Closing Balance Direction' }).waitFor();
  await panel.getByRole('cell', { name: 'Dr', exact: true }).first().waitFor();
  await screenshot(page, 'ledgers-5-general-en-light');
  await assertAccessible(page, 'the English general ledger');

  await openItem(page, 'ledger', 'Subject Balances');
  const balances = shown(page);
  await tableLoaded(balances, 'Subject balance sheet');
  await balances.getByRole('columnheader', { name: 'Period Debit Movement' }).waitFor();
  // The totals bar reads the same in both languages.
  await balances.getByRole('group', { name: '合计' }).getByText('期末贷方：').waitFor();
  await screenshot(page, 'ledgers-6-subject-balance-en-light');
  await page.getByRole('radio', { name: 'Dark' }).click();
  assert.match(await page.locator('html').getAttribute('class'), /\bdark\b/);
  await balances.getByRole('group', { name: '合计' }).scrollIntoViewIfNeeded();
  await screenshot(page, 'ledgers-7-subject-balance-en-dark');
  pass();
});
