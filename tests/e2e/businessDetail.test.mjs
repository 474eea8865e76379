// The business period detail against the real service, opened the way a business link that arrives
// before sign-in is: its destination waits in the window's session storage and the shell opens it as a
// tab right after sign-in. The note lists the link's scope, and the dollar card shows exactly the sum
// the service answers to the page's own request.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const PERIOD = 'finance/erp/settlementSummarySkuMonth/period';

const stack = stackForFile();

const day = (date) => date.toISOString().slice(0, 10);

/** The period call with the page's own sign-in and body. */
const period = (page, body) => callService(stack, page, PERIOD, { method: 'POST', body, language: 'zh-CN' });

test('a business link parked before sign-in opens its period detail, whose dollar sum is the service’s', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'businessDetail');
  const to = new Date();
  const from = new Date(to.getTime() - 365 * 86_400_000);
  const destination = `/business?view=profit&from=${day(from)}&to=${day(to)}&timezone=UTC&dateBasis=utc&currency=usd`;
  await page.evaluate((path) => sessionStorage.setItem('ops-business-destination', path), destination);

  const asked = page.waitForRequest((request) => request.url().endsWith(`/api/v1/${PERIOD}`) && request.method() === 'POST');
  await signInAsDemo(stack, page);
  const panel = shown(page).first();
  const note = panel.getByRole('note');
  await note.waitFor();
  assert.match(await note.innerText(), /来源币种：usd/);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('ops-business-destination')), null);

  const body = JSON.parse((await asked).postData());
  assert.equal(body.currency, undefined, 'small letters are shown, not sent');
  assert.deepEqual([body.from, body.to, body.timezone, body.dateBasis], [day(from), day(to), 'UTC', 'utc']);
  const own = await period(page, body);
  assert.equal(own.status, 200);
  const usd = own.json.summary.find((s) => s.currency === 'USD');
  assert.ok(usd, 'the demo company has dollar settlement lines in the last year');

  const card = panel.getByRole('article', { name: '结算净额 · USD' });
  await card.waitFor();
  assert.equal(await card.locator('p').nth(1).innerText(), usd.net_amount);
  assert.match(await card.innerText(), new RegExp(`收入 ${usd.credits} · 支出 ${usd.debits} · ${usd.line_count} 笔`));
  assert.equal(await panel.getByRole('article', { name: /^结算净额 · / }).count(), own.json.summary.length);
  if (own.json.total > 25) await panel.getByText(`1 / ${Math.ceil(own.json.total / 25)}`).waitFor();
  await screenshot(page, 'businessDetail-1-profit');
  pass();
});
