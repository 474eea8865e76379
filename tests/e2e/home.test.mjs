// The home overview against the real service with the demo company: it is the page a sign-in opens,
// its four cards show what the service answers for the same sign-in, and the latest journal days are
// listed. Looked at in Chinese and English, and at a narrow width.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

/** A call on the service with the page's own sign-in; its answer's body. */
const call = async (page, method, path, body) => (await callService(stack, page, path, { method, body })).json;

// Amounts as exact cents, and written back as the page writes them: ¥12,300.00, negatives in parentheses.
const cents = (value) => {
  const text = String(value ?? '').replace(/,/g, '').trim();
  if (!/^-?\d+(\.\d+)?$/.test(text)) return 0n;
  const [whole, fraction = ''] = text.replace('-', '').split('.');
  const amount = BigInt(whole) * 100n + BigInt((fraction + '00').slice(0, 2));
  return text.startsWith('-') ? -amount : amount;
};
const written = (amount, symbol = '') => {
  const abs = amount < 0n ? -amount : amount;
  const body = `${symbol}${(abs / 100n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, ',')}.${String(abs % 100n).padStart(2, '0')}`;
  return amount < 0n ? `(${body})` : body;
};

/** What the cards should say, worked out from the service's own answers. */
async function expectedFigures(page) {
  const accounts = await call(page, 'GET', 'finance/erp/account/getAccountAll');
  const month = await call(page, 'POST', 'finance/erp/journal/outinsum', {});
  const vouchers = await call(page, 'GET', 'finance/accounting/vouchers/list?pageNum=1&pageSize=1&voucherStatus=1');
  const periods = await call(page, 'GET', 'finance/accounting/periods/list?pageNum=1&pageSize=1000');
  const days = await call(page, 'POST', 'finance/erp/journal/list', { page: 1, limit: 8 });
  // The card is a yuan total: an account kept in another currency is not added in.
  const yuan = accounts.filter((a) => (a.currency || 'CNY').toUpperCase() === 'CNY');
  return {
    total: written(yuan.reduce((sum, a) => sum + cents(a.balance), 0n), '¥'),
    count: yuan.length,
    net: written(cents(month.insum) - cents(month.outsum), '¥'),
    income: written(cents(month.insum)),
    expense: written(cents(month.outsum)),
    pending: vouchers.total,
    current: periods.find((p) => p.isCurrent === 1)?.periodName,
    unclosed: periods.filter((p) => p.periodStatus === 1 || p.periodStatus === 2).length,
    days: days.records,
  };
}

async function overviewLoaded(panel, title) {
  await panel.getByRole('heading', { name: title }).waitFor();
  const table = panel.getByRole('table');
  await table.getByRole('row').nth(1).waitFor();
  await panel.page().waitForFunction((el) => !el.hasAttribute('aria-busy'), await table.elementHandle());
  await panel.getByRole('group').getByRole('status').first().waitFor({ state: 'detached' });
  return table;
}

/** A card's lines as shown: label, value, hint. */
const cardLines = async (card) => (await card.innerText()).split('\n').filter((line) => line.trim());

const cardTops = (panel) => panel.getByRole('group').evaluateAll((cards) => cards.map((c) => Math.round(c.getBoundingClientRect().top)));

test('the overview opens at sign-in with the service figures and the latest days', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'home');
  await signInAsDemo(stack, page);
  const panel = shown(page).first();
  const table = await overviewLoaded(panel, '财务概览');
  const tabs = await page.getByRole('tablist').getByRole('tab').allTextContents();
  assert.deepEqual(tabs, ['总览']);

  const want = await expectedFigures(page);
  assert.ok(want.count > 0 && want.days.length > 0, 'the demo company has accounts and journal days');
  const card = (name) => panel.getByRole('group', { name });
  assert.deepEqual(await cardLines(card('资金账户总额')), ['资金账户总额', want.total, `${want.count} 个账户合计余额`]);
  assert.deepEqual(await cardLines(card('本月净收支')), ['本月净收支', want.net, `本月收入: ${want.income} · 本月支出: ${want.expense}`]);
  assert.deepEqual(await cardLines(card('待审凭证')), ['待审凭证', String(want.pending), '草稿状态待审核']);
  assert.deepEqual(await cardLines(card('当前会计期间')), ['当前会计期间', want.current ?? '未设置当前期间', `未结账期间 ${want.unclosed} 个`]);

  const rows = await table.getByRole('row').evaluateAll((trs) => trs.slice(1).map((tr) => Array.from(tr.querySelectorAll('td')).map((td) => td.textContent)));
  assert.deepEqual(
    rows,
    want.days.map((d) => [d.createtime, written(cents(d.insum)), written(cents(d.outsum)), written(cents(d.balance))]),
  );
  assert.deepEqual((await panel.locator('section').innerText()).split('\n').slice(0, 2), ['最近资金流水', String(want.days.length)]);

  // Four cards in a row at 1280 wide, two at a medium width, one above the other when narrow.
  assert.equal(new Set(await cardTops(panel)).size, 1);
  await screenshot(page, 'home-1-overview-zh-light');
  await page.setViewportSize({ width: 900, height: 800 });
  assert.equal(new Set(await cardTops(panel)).size, 2);
  await screenshot(page, 'home-2-overview-medium-zh-light');
  await page.setViewportSize({ width: 600, height: 900 });
  assert.equal(new Set(await cardTops(panel)).size, 4);
  await screenshot(page, 'home-3-overview-narrow-zh-light');

  // Refresh asks for everything again.
  await page.setViewportSize({ width: 1280, height: 800 });
  const asked = page.waitForResponse((r) => r.url().endsWith('/finance/accounting/periods/list?pageNum=1&pageSize=1000'));
  const listed = page.waitForResponse((r) => r.url().endsWith('/finance/erp/journal/list'));
  await panel.getByRole('button', { name: '刷新' }).click();
  await Promise.all([asked, listed]);
  await overviewLoaded(panel, '财务概览');
  pass();
});

test('the overview in English', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'home');
  await page.evaluate(() => localStorage.setItem('tovrel_finance_lang', 'en-US'));
  await page.reload();
  await page.locator('#login-company').waitFor();
  await signInAsDemo(stack, page);
  const panel = shown(page).first();
  const table = await overviewLoaded(panel, 'Financial Overview');
  const want = await expectedFigures(page);
  assert.deepEqual(await cardLines(panel.getByRole('group', { name: 'Total Account Balance' })), [
    'Total Account Balance',
    want.total,
    `Combined balance of ${want.count} accounts`,
  ]);
  assert.deepEqual(await table.getByRole('columnheader').allTextContents(), ['Date', 'Income', 'Expense', 'Balance']);
  await screenshot(page, 'home-4-overview-en-light');
  pass();
});
