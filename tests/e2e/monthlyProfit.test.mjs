// The monthly profit report against the real service: the demo company's last three full months in
// yuan by settlement date. Each month's sales and the total show what the service answers to the same
// request with the same sign-in, and the company's own fees follow under their heading.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { amountText } from './lib/amounts.mjs';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

/** The board call with the page's own sign-in. */
const monthly = (page, body) => callService(stack, page, 'finance/erp/settlement/getSummaryMonth', { method: 'POST', body, language: 'zh-CN' });

const monthOf = (date) => `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}`;

test('the last three months show the service’s sales per month and in total, with the local fees', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'monthlyProfit');
  await signInAsDemo(stack, page);

  await openItem(page, 'profit', '利润月报');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '利润月报' }).waitFor();
  // This month opens the page; the demo's settlements may not have reached it yet, so look further back.
  const now = new Date();
  const from = monthOf(new Date(now.getFullYear(), now.getMonth() - 3, 1));
  const to = monthOf(new Date(now.getFullYear(), now.getMonth() - 1, 1));
  await panel.getByLabel('开始月份').fill(from);
  await panel.getByLabel('结束月份').fill(to);
  await panel.getByRole('button', { name: '查询' }).click();

  const table = panel.getByRole('table', { name: '利润月报' });
  await table.waitFor();
  const answer = await monthly(page, { currency: 'CNY', datetype: '', fromDate: from, endDate: to });
  assert.equal(answer.status, 200);
  const months = answer.json.times.slice(1);
  assert.equal(months.length, 3);

  const headers = await table.getByRole('columnheader').allTextContents();
  assert.deepEqual(headers, ['收支项目', ...months.map((m) => `20${m}`), '合计']);
  const sales = table.getByRole('row').filter({ has: page.getByRole('rowheader', { name: '销售额', exact: true }) });
  const cells = await sales.getByRole('cell').allTextContents();
  const expected = [...months, 'all'].map((key) => amountText(answer.json.maps.in_principal[key]));
  assert.deepEqual(cells, expected);
  assert.notEqual(cells.at(-1), '0.00', 'the demo company sold in those months');

  const localNames = answer.json.localName;
  assert.ok(localNames.length > 0, 'the demo journal pays fees from the company’s own accounts');
  await table.getByRole('rowheader', { name: '本地费用' }).waitFor();
  const firstFee = table.getByRole('row').filter({ has: page.getByRole('rowheader', { name: localNames[0], exact: true }) });
  assert.equal((await firstFee.getByRole('cell').allTextContents()).at(-1), amountText(answer.json.localmaps[localNames[0]].all));
  await screenshot(page, 'monthlyProfit-1-three-months-zh-light');

  // The marketplaces' own currencies cannot share a column: the demo sells in four, so the service refuses.
  await panel.getByLabel('币种').selectOption('market');
  await panel.getByRole('button', { name: '查询' }).click();
  await panel.getByRole('alert').waitFor();
  assert.match(await panel.getByRole('alert').textContent(), /站点币种/);
  await panel.getByText('没有找到相关数据哦！').waitFor();
  await screenshot(page, 'monthlyProfit-2-market-refused-zh-light');
  pass();
});
