// The Amazon connections page against the real service with its stand-in of Amazon: a store is
// connected, "fetch now" brings its settlement in as a committed import, and the row shows when.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { callService, openItem, openSignInPage, shown, signInAsDemo } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const standIn = mkdtempSync(join(tmpdir(), 'tovrel-e2e-amazon-'));
mkdirSync(join(standIn, 'reports'));
writeFileSync(
  join(standIn, 'reports', '88001.txt'),
  [
    'settlement-id\tsettlement-start-date\tsettlement-end-date\tdeposit-date\ttotal-amount\tcurrency\ttransaction-type\torder-id\tamount-type\tamount-description\tamount\tposted-date\tsku\tquantity-purchased',
    '88001\t2036-04-05 00:00:00 UTC\t2036-04-19 00:00:00 UTC\t2036-04-21 00:00:00 UTC\t17.00\tUSD\t\t\t\t\t\t\t\t',
    '88001\t\t\t\t\t\tOrder\t114-8800001\tItemPrice\tPrincipal\t20.00\t2036-04-06\tE2E-SKU\t1',
    '88001\t\t\t\t\t\tOrder\t114-8800001\tItemFees\tCommission\t-3.00\t2036-04-06\tE2E-SKU\t',
  ].join('\n') + '\n',
);
// startService hands the test's environment to the service it starts.
process.env.TOVREL_AMAZON_STAND_IN = standIn;
after(() => rmSync(standIn, { recursive: true, force: true }));

const stack = stackForFile();
const STORE = 'Tovrel Home 北美店';

test('a store connected to the stand-in fetches its settlement on demand', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'amazonConnections');
  await signInAsDemo(stack, page);
  await openItem(page, 'settings', '亚马逊店铺连接');
  const panel = shown(page).first();
  await panel.getByText('本服务启用了亚马逊模拟接口', { exact: false }).waitFor();
  const row = panel.getByRole('table', { name: '亚马逊店铺连接' }).getByRole('row').filter({ hasText: STORE });
  await row.getByRole('button', { name: '连接' }).click();

  const dialog = page.getByRole('dialog');
  await dialog.getByLabel('区域').selectOption('stand-in');
  await dialog.getByLabel('站点 ID', { exact: false }).fill('atvpdkikx0der');
  await dialog.getByLabel('应用 Client ID').fill('amzn1.application-oa2-client.e2e');
  await dialog.getByLabel('应用 Client Secret').fill('e2e-client-secret-value');
  await dialog.getByLabel('授权 Refresh Token').fill('Atzr|e2e-refresh-token-value');
  await screenshot(page, 'amazonConnections-1-connect-zh-light');
  await dialog.getByRole('button', { name: '保存' }).click();
  await dialog.waitFor({ state: 'detached' });

  await row.getByText('已设置').waitFor();
  await row.getByText('尚未获取').waitFor();
  await row.getByRole('button', { name: '立即获取' }).click();
  await page.getByText('已导入 1 份报告', { exact: false }).waitFor({ timeout: 30_000 });
  await row.getByText('尚未获取').waitFor({ state: 'detached' });
  assert.match(await row.textContent(), /\d{4}[-/]\d{2}[-/]\d{2}/, 'the row shows when it last fetched');
  await screenshot(page, 'amazonConnections-2-fetched-zh-light');

  // The settlement is the migration's own batch under the store, committed.
  const batches = await callService(stack, page, 'finance/migration/batches?page=1&pageSize=10');
  assert.equal(batches.status, 200);
  const batch = batches.json.data.find((b) => b.fileName === 'amazon-settlement-88001.txt');
  assert.ok(batch, JSON.stringify(batches.json.data.map((b) => b.fileName)));
  assert.equal(batch.status, 'committed');
  assert.equal(batch.sourceAccount, STORE);

  // Nothing the page was given carries a credential back.
  const list = await callService(stack, page, 'finance/amazon/connections');
  assert.doesNotMatch(JSON.stringify(list.json), /e2e-client-secret-value|e2e-refresh-token-value/);
  assert.doesNotMatch(stack.service.log(), /e2e-client-secret-value|e2e-refresh-token-value/);
  pass();
});
