// The receivable report against the real service: a demo settlement in dollars that nothing has
// paid yet reads "未回款"; a receipt for its whole total, linked to it and confirmed on the receipt
// page, turns it into "已回款" with nothing outstanding.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });

async function reportRow(panel, settlementId) {
  const search = panel.getByRole('textbox', { name: '结算号 / 站点' });
  await search.fill(settlementId);
  const rows = panel.getByRole('table', { name: '应收列表' }).getByRole('row');
  const row = rows.filter({ hasText: settlementId });
  await row.waitFor();
  return row;
}

test('confirming a receipt for a settlement moves it from unpaid to paid', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'receivables');
  page.on('dialog', (dialog) => dialog.accept());
  await signInAsDemo(stack, page);

  await openItem(page, 'funds', '应收报表');
  let panel = shown(page).first();
  await panel.getByRole('heading', { name: '应收报表' }).waitFor();
  const table = panel.getByRole('table', { name: '应收列表' });
  await table.getByRole('row').nth(1).waitFor();
  await screenshot(page, 'receivables-1-report-zh-light');

  // The demo's settlements are paid out but for the newest of each store and marketplace: the cards add up.
  const cents = async (name) => {
    const text = (await panel.getByRole('group', { name }).textContent()).replace(name, '');
    assert.match(text, /^\$[\d,]+\.\d\d$/, `${name} card`);
    return Number(text.replace(/[$,.]/g, ''));
  };
  const [receivable, paidOut, left] = [await cents('应收总额'), await cents('已回款'), await cents('待回款')];
  assert.equal(receivable, paidOut + left, 'total receivable = paid out + outstanding');

  // The oldest unpaid settlement in US dollars on the first page (its deposit day has rates): number, total, deposit day.
  const cells = await table.getByRole('row').evaluateAll((rows) =>
    rows.map((r) => Array.from(r.querySelectorAll('td')).map((td) => td.textContent?.trim() ?? '')),
  );
  const unpaid = cells.findLast((c) => c[7] === '未回款' && /^\$[\d,]+\.\d\d$/.test(c[3]) && /^\d{4}-\d\d-\d\d$/.test(c[6]));
  assert.ok(unpaid, 'the demo company has an unpaid dollar settlement on the first page');
  const [settlementId, , , total, paid, outstanding, depositDay] = unpaid;
  assert.equal(paid, '$0.00');
  assert.equal(outstanding, total);
  let row = await reportRow(panel, settlementId);
  // The earlier page stays on screen until the narrowed one arrives.
  for (let i = 0; i < 50 && (await table.getByRole('row').count()) !== 2; i++) await page.waitForTimeout(100);
  assert.equal(await table.getByRole('row').count(), 2, 'the search leaves the one settlement');

  // The receipt for the whole total, received on the expected deposit day.
  await openItem(page, 'funds', '收款单');
  panel = shown(page).first();
  await panel.getByRole('heading', { name: '收款单' }).waitFor();
  await panel.getByRole('button', { name: '新建收款单' }).click();
  const dialog = page.getByRole('dialog', { name: '新建收款单' });
  await dialog.getByLabel('收款账户').selectOption({ label: '招商银行基本户' });
  await dialog.getByLabel('收款金额').fill(total.replace(/[$,]/g, ''));
  await dialog.getByLabel('币种').selectOption('USD');
  await dialog.getByLabel('收款日期').fill(depositDay);
  await dialog.getByLabel('收款来源').selectOption('amazon-settlement');
  await dialog.getByLabel('关联结算单').fill(settlementId);
  const created = page.waitForResponse((r) => r.url().endsWith('/receipt/save'));
  await dialog.getByRole('button', { name: '确认' }).click();
  const answer = await created;
  assert.equal(answer.status(), 200);
  const { number } = await answer.json();
  await dialog.waitFor({ state: 'hidden' });
  const receipt = panel.getByRole('table', { name: '收款单' }).getByRole('row').filter({ hasText: number });
  await receipt.waitFor();

  // Pending money pays nothing yet.
  await openItem(page, 'funds', '应收报表');
  panel = shown(page).first();
  row = await reportRow(panel, settlementId);
  await row.getByText('未回款').waitFor();

  await openItem(page, 'funds', '收款单');
  const confirmed = page.waitForResponse((r) => r.url().endsWith('/receipt/confirm'));
  await receipt.getByRole('button', { name: '确认' }).click();
  assert.equal((await confirmed).status(), 204);
  await toast(page, '收款已确认！').waitFor();

  await openItem(page, 'funds', '应收报表');
  panel = shown(page).first();
  row = await reportRow(panel, settlementId);
  await row.getByText('已回款').waitFor();
  const after = await row.locator('td').allTextContents();
  assert.equal(after[4], total, 'paid out is the receipt');
  assert.equal(after[5], '$0.00', 'nothing outstanding');
  await screenshot(page, 'receivables-2-paid-zh-light');
  pass();
});
