// The four settlement reports against the real service and the demo company: each page is opened
// once from the navigation, its cards show what the service summed (the shipments the demo step
// seeded, the refunds and subscription fees of two years of settlements in dollars), and its list
// shows the demo's own rows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

/** Opens a navigation item and returns the summary call's answer together with the page's panel. */
async function openReport(page, name, summaryPath) {
  const summary = page.waitForResponse((r) => r.url().endsWith(`/finance/erp/${summaryPath}`));
  await openItem(page, 'settlement', name);
  const answer = await summary;
  assert.equal(answer.status(), 200, `${summaryPath} answers`);
  return { panel: shown(page).first(), summary: await answer.json() };
}

/**
 * The demo rates begin two days after the demo's first settlements, so a report over every line
 * would be refused for those days' missing rates; the company's own rate for that first day is
 * entered as a user would on the exchange-rate page.
 */
async function enterFirstDayRates() {
  const { url, demo } = stack.service;
  const login = await fetch(`${url}/api/v1/auth/headless-login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ companyName: demo.company, username: demo.username, password: demo.password }),
  });
  assert.equal(login.status, 200);
  const token = (await login.json()).access_token;
  const orgId = JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString()).org_id;
  const byday = new Date(Date.now() - 733 * 86_400_000).toISOString().slice(0, 10);
  for (const [name, myprice] of [['USD', '7.1'], ['CAD', '5.2'], ['GBP', '9.0'], ['EUR', '7.7']]) {
    const saved = await fetch(`${url}/api/v1/finance/erp/exchangeRate/saveMyCurrencyRate`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}`, 'X-Enterprise-Id': String(orgId) },
      body: JSON.stringify({ name, byday, myprice }),
    });
    assert.ok(saved.ok, `${name} rate on ${byday}: ${saved.status}`);
  }
}

const card = (panel, label) => panel.getByRole('group', { name: label });
const dollars = (text) => {
  const negative = text.startsWith('-');
  const [whole, fraction] = text.replace('-', '').split('.');
  const body = `$${whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',')}.${fraction}`;
  return negative && !/^0\.00$/.test(text.replace('-', '')) ? `(${body})` : body;
};

async function tableLoaded(panel, name) {
  const table = panel.getByRole('table', { name, exact: true });
  await table.waitFor();
  await panel.page().waitForFunction((el) => !el.hasAttribute('aria-busy'), await table.elementHandle());
  return table;
}

test('the four settlement reports show the demo company’s figures', async (t) => {
  await enterFirstDayRates();
  const { page } = await openSignInPage(stack, t, 'settlementReports');
  await signInAsDemo(stack, page);

  // Shipments: the six the demo step seeded, 6,460 units, two of them by Matson.
  let { panel, summary } = await openReport(page, '发货结算报表', 'ship-settlement/summary');
  await card(panel, '发货单数').getByText('6', { exact: true }).waitFor();
  assert.equal(summary.shipmentCount, 6);
  assert.equal(await card(panel, '发货总数量').locator('p').nth(1).textContent(), '6,460');
  assert.match(await card(panel, '结算金额合计').locator('p').nth(1).textContent(), /^¥\d{2,3},\d{3}\.\d\d$/);
  let table = await tableLoaded(panel, '发货结算报表');
  assert.equal(await table.getByRole('row').count(), 7, 'a header and six shipments');
  const usd = table.getByRole('row').filter({ hasText: 'FBA-SH-2404' });
  assert.deepEqual((await usd.locator('td').allTextContents()).slice(3, 7), ['800', '$980.00', '$120.00', '已到港']);
  await panel.getByLabel('搜索发货单号 / 渠道 / 承运商').fill('Matson');
  await page.waitForFunction((el) => el.querySelectorAll('tbody tr').length === 2, await table.elementHandle());
  assert.deepEqual(await table.locator('tbody tr td:nth-child(3)').allTextContents(), ['Matson', 'Matson']);
  await screenshot(page, 'settlementReports-1-shipments-zh-light');

  // Deferred transactions: refunds and subscription fees of every store, summed in dollars.
  ({ panel, summary } = await openReport(page, '延迟交易', 'deferred-transactions/summary'));
  assert.ok(summary.txCount > 50, `two years of refunds and fees, got ${summary.txCount}`);
  // Every day has its rate now, so nothing is left out and no note stands above the cards.
  assert.deepEqual(summary.unconvertedCurrencies, []);
  assert.equal(await panel.getByRole('alert').count(), 0);
  await card(panel, '延迟交易总额').getByText(dollars(summary.totalAmount), { exact: true }).waitFor();
  assert.equal(
    await card(panel, '延迟交易笔数').locator('p').nth(1).textContent(),
    summary.txCount.toLocaleString('en-US'),
  );
  table = await tableLoaded(panel, '延迟交易');
  const types = await table.locator('tbody tr td:nth-child(2)').allTextContents();
  assert.ok(types.length === 20 && types.every((type) => type === 'Refund' || type === 'other-transaction'), types.join());
  const fees = page.waitForResponse((r) => r.url().endsWith('/finance/erp/deferred-transactions/summary'));
  await panel.getByLabel('交易类型筛选').selectOption('OtherTransaction');
  const feeSummary = await (await fees).json();
  await card(panel, '延迟交易总额').getByText(dollars(feeSummary.totalAmount), { exact: true }).waitFor();
  assert.equal(feeSummary.byType.length, 1);
  assert.equal(feeSummary.byType[0].transactionType, 'other-transaction');
  await screenshot(page, 'settlementReports-2-deferred-zh-light');

  // Summary report: the months by marketplace in dollars, and each settlement with its status.
  ({ panel } = await openReport(page, 'Summary 报表', 'settlement-summary/monthly'));
  const monthly = await tableLoaded(panel, '月度汇总');
  const firstMonth = await monthly.locator('tbody tr').first().locator('td').allTextContents();
  assert.match(firstMonth[0], /^\d{4}-\d\d$/);
  assert.match(firstMonth[1], /^Amazon\./);
  assert.match(firstMonth[3], /^\(?\$[\d,]+\.\d\d\)?$/);
  table = await tableLoaded(panel, 'Summary 报表');
  const settlement = await table.locator('tbody tr').first().locator('td').allTextContents();
  assert.match(settlement[2], /^200\d{8}$/, 'the demo settlement numbers');
  assert.match(settlement[6], /^(已入账|未入账)$/);
  await screenshot(page, 'settlementReports-3-summary-zh-light');

  // Tax report: the demo marketplaces' reports carry no tax lines, so every figure is zero.
  ({ panel, summary } = await openReport(page, '涉税报表', 'tax-report/summary'));
  assert.equal(summary.txCount, 0);
  await card(panel, '税金合计').getByText('$0.00', { exact: true }).waitFor();
  assert.equal(await card(panel, '涉税笔数').locator('p').nth(1).textContent(), '0');
  await panel.getByText('暂无涉税数据').first().waitFor();
  await screenshot(page, 'settlementReports-4-tax-zh-light');
});
