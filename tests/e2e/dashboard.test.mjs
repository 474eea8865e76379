// The business dashboard against the real service: the demo company over the last 90 days by day.
// The revenue card shows what the service answers to the same request with the same sign-in, and
// every chart is drawn with the answer's series.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { amountText } from './lib/amounts.mjs';
import { assertAccessible } from './lib/axe.mjs';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

/** The overview call with the page's own sign-in, in the interface's language. */
const overview = (page, body) => callService(stack, page, 'finance/erp/dashboard/overview', { method: 'POST', body, language: 'zh-CN' });

const localDay = (date) => `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}-${String(date.getDate()).padStart(2, '0')}`;

test('the dashboard over 90 days by day shows the service’s revenue and draws its charts', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'dashboard');
  await signInAsDemo(stack, page);

  await openItem(page, 'dashboard', '经营看板');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '经营看板' }).waitFor();
  await panel.getByRole('group', { name: '销售收入' }).waitFor();

  const today = new Date();
  const from = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 90);
  await panel.getByRole('combobox', { name: '日期范围' }).selectOption({ label: '近90天' });
  const sent = page.waitForRequest((r) => r.url().endsWith('/dashboard/overview') && r.postDataJSON()?.granularity === 'day');
  await panel.getByRole('combobox', { name: '粒度' }).selectOption({ label: '日' });
  const request = await sent;
  const body = request.postDataJSON();
  assert.deepEqual(body, { scope: { currency: 'USD' }, fromDate: localDay(from), toDate: localDay(today), granularity: 'day' });
  const pageAnswer = await (await request.response()).json();

  const { status, json } = await overview(page, body);
  assert.equal(status, 200);
  assert.deepEqual(json, pageAnswer, 'the same request with the same sign-in answers the same');
  const currency = json.meta?.currency || 'USD';
  const revenue = panel.getByRole('group', { name: '销售收入' });
  await revenue.getByText(amountText(json.profitHealth.revenue, currency), { exact: true }).waitFor();
  assert.ok(Number(json.profitHealth.revenue) > 0, 'the demo company sold something in 90 days');

  // Each chart is an SVG drawn at its size; the series names and the answer's categories are in it.
  const chartText = async (name) => {
    const chart = panel.getByRole('img', { name });
    await chart.locator('svg').waitFor();
    const box = await chart.locator('svg').boundingBox();
    assert.ok(box && box.width > 200 && box.height >= 250, `${name} is drawn at its size`);
    return chart.locator('svg').textContent();
  };
  if (json.cashFlow) {
    const cashTrend = await chartText('现金流趋势(流入 vs 流出)');
    for (const series of ['现金流入', '现金流出', '现金净流入']) assert.ok(cashTrend.includes(series), `cash flow trend has ${series}`);
    assert.ok((await chartText('应收账龄分布')).includes('0-14天'));
  }
  const profitTrend = await chartText('利润趋势(收入 / 费用 / 净利)');
  for (const series of ['销售收入', '费用', '净利润']) assert.ok(profitTrend.includes(series), `profit trend has ${series}`);
  assert.ok(json.profitHealth.trend.length > 1, 'a daily trend has several buckets');
  const bars = await panel.getByRole('img', { name: '利润趋势(收入 / 费用 / 净利)' }).locator('svg path').count();
  assert.ok(bars > json.profitHealth.trend.length, `the profit trend draws its bars (${bars} paths)`);
  await chartText('费用结构');
  const topShop = json.profitHealth.byShop.find((entry) => Number(entry.profit) !== 0);
  if (topShop) assert.ok((await chartText('单店利润排行')).includes(topShop.name || topShop.shopId));
  const topMarketplace = json.profitHealth.byMarketplace.find((entry) => Number(entry.profit) !== 0);
  if (topMarketplace) assert.ok((await chartText('单站点利润排行')).includes(topMarketplace.name || topMarketplace.marketplaceId));

  await screenshot(page, 'dashboard-1-zh-light-top');
  await assertAccessible(page, 'the business dashboard');
  await panel.getByRole('heading', { name: '利润健康' }).scrollIntoViewIfNeeded();
  await screenshot(page, 'dashboard-2-zh-light-profit');
  await panel.getByRole('heading', { name: '结算与回款' }).scrollIntoViewIfNeeded();
  await screenshot(page, 'dashboard-3-zh-light-settlement');

  await page.getByRole('radio', { name: '深色' }).click();
  assert.match(await page.locator('html').getAttribute('class'), /\bdark\b/);
  // Let the colour transitions finish before the picture.
  await page.waitForTimeout(500);
  await panel.getByRole('heading', { name: '经营看板' }).scrollIntoViewIfNeeded();
  await screenshot(page, 'dashboard-4-zh-dark-top');
  await panel.getByRole('heading', { name: '利润健康' }).scrollIntoViewIfNeeded();
  await screenshot(page, 'dashboard-5-zh-dark-profit');
  pass();
});
