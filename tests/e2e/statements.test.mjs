// Financial statements against the real service: the demo company's seeded balance sheet, generated
// on the page for the current month against the month before, ties (total assets equal total
// liabilities and equity) and shows what the service computed; the template validates for the month;
// the templates page lists the seeded statements with their lines.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { artifactsDir } from './lib/paths.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const two = (n) => String(n).padStart(2, '0');
const monthCode = (d) => `${d.getFullYear()}${two(d.getMonth() + 1)}`;
const cents = (text) => Math.round(Number(text.replace(/,/g, '')) * 100);

test('the seeded balance sheet of a month with posted vouchers ties on the page', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'statements');
  await signInAsDemo(stack, page);

  const today = new Date();
  const thisMonth = monthCode(today);
  const lastMonth = monthCode(new Date(today.getFullYear(), today.getMonth() - 1, 1));
  // The demo books post vouchers in this month and the ones before it.
  const ledger = await callService(stack, page, 'finance/accounting/general-ledger/listInfo', { method: 'POST', body: { period: thisMonth, pageSize: 10 } });
  assert.ok(ledger.json.total > 0, `the demo books have posted vouchers in ${thisMonth}`);

  await openItem(page, 'ledger', '报表生成');
  const panel = shown(page);
  await panel.getByText('选择模板与期间后点击「生成报表」').waitFor();
  const template = panel.getByLabel('报表模板');
  await page.waitForFunction((el) => el.value === 'BALANCE_SHEET', await template.elementHandle());
  assert.equal(await panel.getByLabel('报表期间').inputValue(), thisMonth);
  await panel.getByLabel('对比期间').selectOption(lastMonth);

  await panel.getByRole('button', { name: '验证' }).click();
  await page.getByText('模板验证通过').first().waitFor();

  await panel.getByRole('button', { name: '生成报表' }).click();
  await page.getByText('报表生成成功').first().waitFor();
  const report = panel.getByRole('region', { name: '资产负债表' });
  await report.getByRole('heading', { name: '资产负债表' }).waitFor();
  await report.getByText(`${thisMonth.slice(0, 4)}年${thisMonth.slice(4)}月 · 金额单位：元`).waitFor();
  const table = report.getByRole('table', { name: '财务报表' });
  const cellsOf = async (name) => table.getByRole('row').filter({ has: page.getByRole('cell', { name, exact: true }) }).getByRole('cell').allTextContents();

  const assets = await cellsOf('资产总计');
  const claims = await cellsOf('负债和所有者权益总计');
  assert.ok(cents(assets[2]) > 0, `total assets ${assets.join(' | ')}`);
  assert.equal(assets[2], claims[2], 'this month ties');
  assert.equal(assets[3], claims[3], 'last month ties');
  // A section heading carries no amount of its own: its total line does.
  assert.deepEqual((await cellsOf('流动资产')).slice(2).map((c) => c.trim()), ['', '', '']);

  // The page shows what the service computed, line by line in line order.
  const answer = await callService(stack, page, 'finance/accounting/report/generate', {
    method: 'POST',
    body: { templateCode: 'BALANCE_SHEET', period: thisMonth, comparePeriod: lastMonth, amountUnit: '1' },
  });
  assert.equal(answer.status, 200);
  const byCode = Object.fromEntries(answer.json.items.map((i) => [i.itemCode, i]));
  assert.equal(cents(assets[2]), byCode.ASSETS_TOTAL.amountCents);
  assert.equal(cents(assets[3]), byCode.ASSETS_TOTAL.comparisonAmountCents);
  const names = (await table.locator('tbody tr td:first-child').allTextContents()).map((s) => s.trim());
  assert.deepEqual(names, answer.json.items.map((i) => i.itemName));
  await screenshot(page, 'statements-1-balance-sheet-zh-light');

  // In ten thousands the same figure moves four places and keeps four decimals.
  await panel.getByLabel('金额单位').selectOption('10000');
  await panel.getByRole('button', { name: '生成报表' }).click();
  await report.getByText('金额单位：万元').waitFor();
  const inTenThousands = await cellsOf('资产总计');
  assert.match(inTenThousands[2], /^-?[\d,]+\.\d{4}$/);
  // 4 decimals of ten thousands are whole yuan: the cents are rounded away.
  assert.equal(Math.round(Number(inTenThousands[2].replace(/,/g, '')) * 10_000), Math.round(byCode.ASSETS_TOTAL.amountCents / 100));

  // Printing: the statement's own copy goes on paper with the company, the month and the unit, and
  // the print stylesheet hides everything else.
  await page.evaluate(() => {
    window.print = () => {
      const copy = document.querySelector('.statement-print');
      window.printed = { text: copy?.innerText ?? '', topLevel: copy?.parentElement === document.body };
      window.printedCopy = copy?.cloneNode(true);
    };
  });
  await panel.getByRole('button', { name: '打印' }).click();
  const printed = await page.waitForFunction(() => window.printed).then((h) => h.jsonValue());
  assert.ok(printed.topLevel, 'the copy sits beside the interface');
  assert.match(printed.text, new RegExp(`编制单位：${stack.service.demo.company}`));
  assert.match(printed.text, new RegExp(`期间：${thisMonth.slice(0, 4)}年${thisMonth.slice(4)}月`));
  assert.match(printed.text, /金额单位：万元/);
  assert.match(printed.text, /负债和所有者权益总计/);
  // What the paper shows: the copy put back beside the interface, under the print stylesheet.
  await page.evaluate(() => document.body.appendChild(window.printedCopy));
  await page.emulateMedia({ media: 'print' });
  const shownInPrint = await page.evaluate(() =>
    [...document.body.children].map((el) => ({ copy: el.classList.contains('statement-print'), display: getComputedStyle(el).display })),
  );
  assert.ok(shownInPrint.filter((el) => el.copy).every((el) => el.display === 'block'), JSON.stringify(shownInPrint));
  assert.ok(shownInPrint.filter((el) => !el.copy).every((el) => el.display === 'none'), JSON.stringify(shownInPrint));
  await screenshot(page, 'statements-3-print');
  // On paper: the statement with its page number, and white below it rather than the theme's colour.
  // In the dark theme, whose page colour is furthest from paper.
  const pdf = join(artifactsDir, 'statements-4-printed.pdf');
  // As the theme switch leaves the root: the class and the colour scheme.
  await page.evaluate(() => {
    document.documentElement.classList.replace('light', 'dark') || document.documentElement.classList.add('dark');
    document.documentElement.style.colorScheme = 'dark';
  });
  await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
  await page.evaluate(() => {
    document.documentElement.classList.replace('dark', 'light');
    document.documentElement.style.colorScheme = 'light';
  });
  const pdfText = execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  assert.match(pdfText, /资产负债表/);
  assert.match(pdfText, /\b1 ?\/ ?\d+\b/, 'the sheet carries its page number');
  assert.match(execFileSync('pdfinfo', [pdf]).toString(), /Page size:\s+59\d(\.\d+)? x 84\d(\.\d+)? pts/, 'A4 portrait');
  const sheetImage = join(artifactsDir, 'statements-4-printed-page1');
  execFileSync('pdftoppm', ['-png', '-r', '70', '-f', '1', '-l', '1', '-singlefile', pdf, sheetImage]);
  // The last sheet below the statement's end, inside the page area: paper white, not the theme's colour.
  const sheets = Number(execFileSync('pdfinfo', [pdf]).toString().match(/Pages:\s+(\d+)/)[1]);
  const lastSheet = join(artifactsDir, 'statements-4-printed-last');
  execFileSync('pdftoppm', ['-gray', '-r', '20', '-f', String(sheets), '-l', String(sheets), '-singlefile', pdf, lastSheet]);
  const pgm = readFileSync(`${lastSheet}.pgm`);
  const [, width, height] = pgm.toString('latin1', 0, 40).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/) ?? [];
  assert.ok(width && height, 'a grey image of the last sheet');
  const [w, h] = [Number(width), Number(height)];
  const pixels = pgm.subarray(pgm.length - w * h);
  const below = [];
  for (let y = Math.floor(h * 0.8); y < Math.floor(h * 0.9); y++) for (let x = Math.floor(w * 0.1); x < Math.floor(w * 0.9); x++) below.push(pixels[y * w + x]);
  assert.ok(below.every((v) => v >= 250), `white below the statement (darkest ${Math.min(...below)})`);
  // And the sheet's side margins, which the page's root paints (the bottom one holds the page number).
  const margins = [];
  const strip = Math.floor(w * 0.04);
  for (let y = 0; y < h; y++) for (const x of [...Array(strip).keys()].flatMap((i) => [i, w - 1 - i])) margins.push(pixels[y * w + x]);
  assert.ok(margins.every((v) => v >= 250), `white margins (darkest ${Math.min(...margins)})`);
  await page.emulateMedia({ media: 'screen' });
  await page.evaluate(() => window.printedCopy.remove());
  assert.equal(await page.locator('.statement-print').count(), 0, 'the copy is gone once printed');

  // The income statement beside its year to date, as the printed form has it (本年累计金额).
  await template.selectOption('INCOME_STATEMENT');
  await panel.getByLabel('金额单位').selectOption('1');
  await panel.getByLabel('对比期间').selectOption('YEAR_TO_DATE');
  await panel.getByRole('button', { name: '生成报表' }).click();
  const income = panel.getByRole('region', { name: '利润表' }).getByRole('table', { name: '财务报表' });
  await income.getByRole('columnheader', { name: '本年累计金额' }).waitFor();
  const yearToDate = await callService(stack, page, 'finance/accounting/report/generate', {
    method: 'POST',
    body: { templateCode: 'INCOME_STATEMENT', period: thisMonth, compareType: 'YEAR_TO_DATE', amountUnit: '1' },
  });
  const netProfit = yearToDate.json.items.find((i) => i.itemCode === 'NET_PROFIT');
  const profitCells = await income.getByRole('row').filter({ has: page.getByRole('cell', { name: netProfit.itemName, exact: true }) }).getByRole('cell').allTextContents();
  assert.equal(cents(profitCells[2]), netProfit.amountCents);
  assert.equal(cents(profitCells[3]), netProfit.comparisonAmountCents);
  assert.notEqual(netProfit.comparisonAmountCents, netProfit.amountCents, 'the demo year has profit before this month');
  await screenshot(page, 'statements-4b-income-year-to-date');
  await template.selectOption('BALANCE_SHEET');
  await panel.getByRole('button', { name: '生成报表' }).click();
  await table.getByRole('button', { name: '货币资金' }).waitFor();

  // A line's figure opens the general ledger of its subjects for the month, in a tab of its own.
  await table.getByRole('button', { name: '货币资金' }).click();
  const generalLedger = shown(page);
  await generalLedger.getByText('报表项目的科目：1001、1002、1012').waitFor();
  const ledgerRows = generalLedger.getByRole('table').locator('tbody tr');
  await ledgerRows.first().waitFor();
  const ledgerNames = (
    await callService(stack, page, 'finance/accounting/general-ledger/listInfo', {
      method: 'POST',
      body: { period: thisMonth, pageSize: 50, subjectCodes: ['1001', '1002', '1012'] },
    })
  ).json.rows.map((r) => r.subjectName);
  assert.ok(ledgerNames.length > 0, 'the demo moved money this month');
  await page.waitForFunction(({ el, count }) => el.querySelectorAll('tbody tr').length === count, {
    el: await generalLedger.getByRole('table').elementHandle(),
    count: ledgerNames.length,
  });
  for (const name of ledgerNames) await generalLedger.getByRole('button', { name, exact: true }).first().waitFor();
  await screenshot(page, 'statements-5-ledger-behind-a-line');

  // The templates page: the seeded statements, the balance sheet selected with its lines in order.
  await openItem(page, 'ledger', '财报模板');
  const templates = shown(page);
  await templates.getByRole('heading', { name: '资产负债表 项目列表' }).waitFor();
  for (const name of ['资产负债表', '利润表', '现金流量表']) await templates.getByRole('button', { name }).first().waitFor();
  const items = templates.getByRole('table', { name: '报表项目列表' });
  await items.getByRole('cell', { name: 'ASSETS_TOTAL', exact: true }).waitFor();
  const lines = (await items.locator('tbody tr td:first-child').allTextContents()).map(Number);
  assert.deepEqual(lines, [...lines].sort((a, b) => a - b), 'items in line order');
  await templates.getByRole('button', { name: '验证' }).click();
  await page.getByText('模板验证通过').first().waitFor();
  await screenshot(page, 'statements-2-templates-zh-light');
  pass();
});
