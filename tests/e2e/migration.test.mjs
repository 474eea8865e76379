// The data migration page against the real service: the demo products file that scripts/demo-files
// writes goes from choosing it to "导入结果", the committed batch reopens from the history, and an
// Amazon settlement report as delivered (.txt) goes in under one of the company's stores.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { repoRoot } from './lib/paths.mjs';
import { stackForFile } from './lib/stack.mjs';

let files;
before(async () => {
  files = mkdtempSync(join(tmpdir(), 'tovrel-migration-e2e-'));
  execFileSync('python3', [join(repoRoot, 'scripts/demo-files'), files]);
  execFileSync('python3', [join(repoRoot, 'scripts/demo-files'), join(files, 'large'), '--settlement-lines', '20000']);
});
after(async () => {
  if (files) rmSync(files, { recursive: true, force: true });
});
const stack = stackForFile();

test('the demo products file is previewed, committed and reopened from the history', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'migration');
  await signInAsDemo(stack, page);
  await openItem(page, 'settings', '数据迁移');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: 'ERP 数据导入与导出' }).waitFor();

  const source = panel.getByRole('region', { name: '来源与映射' });
  await source.getByLabel('迁移数据').selectOption('products');
  await source.getByLabel('来源系统').selectOption('lingxing');
  await source.getByLabel('来源账号标识').fill('demo-erp');
  const inspected = page.waitForResponse((r) => r.url().endsWith('/finance/migration/inspect'));
  await panel.getByLabel('上传迁移文件').setInputFiles(join(files, 'products.csv'));
  assert.equal((await inspected).status(), 200);
  await panel.getByText('已读取 7 行').waitFor();
  // The service's suggestion mapped every field of the file, required ones included.
  await panel.getByText('样例：TH-VASE-04').waitFor();
  await screenshot(page, 'migration-1-mapping-zh-light');

  await panel.getByRole('button', { name: '执行预检' }).click();
  const batch = panel.getByRole('region', { name: '预检结果' });
  await batch.getByRole('heading', { name: '批次预检' }).waitFor();
  const rows = batch.getByRole('table', { name: '批次行明细' }).locator('tbody tr');
  assert.equal(await rows.count(), 7);
  await rows.filter({ hasText: '通过' }).first().waitFor();
  await screenshot(page, 'migration-2-preview-zh-light');

  const commit = batch.getByRole('button', { name: '确认导入' });
  assert.equal(await commit.isDisabled(), true, 'nothing is written before the confirmation is ticked');
  await batch.getByLabel('已核对来源、映射与预检结果，确认写入').check();
  await commit.click();
  await batch.getByRole('heading', { name: '导入结果' }).waitFor();
  await rows.filter({ hasText: '已新增' }).first().waitFor();
  assert.equal(await rows.filter({ hasText: '已新增' }).count(), 7);
  await screenshot(page, 'migration-3-result-zh-light');

  // Reopened from the history, the batch shows its result again, with each row's target.
  const history = panel.getByRole('table', { name: '迁移批次历史' });
  const entry = history.locator('tbody tr').filter({ hasText: 'products.csv' }).first();
  await entry.getByText('已导入').waitFor();
  const reopened = page.waitForResponse((r) => /\/finance\/migration\/batches\/[^/?]+\?/.test(r.url()));
  await entry.getByRole('button', { name: '查看批次' }).click();
  assert.equal((await reopened).status(), 200);
  await batch.getByRole('heading', { name: '导入结果' }).waitFor();
  await batch.getByText(/目标 \d+/).first().waitFor();

  // A large report goes out with its upload followed (a different way of sending): it still reads.
  await source.getByLabel('迁移数据').selectOption('amazon_settlement');
  const large = page.waitForResponse((r) => r.url().endsWith('/finance/migration/inspect'));
  await panel.getByLabel('上传迁移文件').setInputFiles(join(files, 'large', 'amazon-settlement-us.csv'));
  assert.equal((await large).status(), 200);
  await panel.getByText(/已读取 19,?\d{3} 行/).waitFor();

  // Amazon's own .txt report: the store comes from the company's stores, and the preview shows each
  // settlement with whether its lines add up to its total.
  copyFileSync(join(files, 'amazon-settlement-us.csv'), join(files, 'settlement-us.txt'));
  await source.getByLabel('来源系统').selectOption('amazon');
  const report = page.waitForResponse((r) => r.url().endsWith('/finance/migration/inspect'));
  await panel.getByLabel('上传迁移文件').setInputFiles(join(files, 'settlement-us.txt'));
  assert.equal((await report).status(), 200);
  const run = panel.getByRole('button', { name: '执行预检' });
  // The account typed for the products file is no store, and the file names none: nothing is chosen.
  await panel.getByText('待选择店铺').waitFor();
  assert.equal(await run.isDisabled(), true, 'no preview without a store');
  await source.getByLabel('店铺').selectOption('Tovrel Home 北美店');
  await run.click();
  await batch.getByRole('heading', { name: '批次预检' }).waitFor();
  const settlements = batch.getByRole('table', { name: '结算汇总' }).locator('tbody tr');
  await settlements.first().waitFor();
  assert.equal(await settlements.filter({ hasText: '与总额相符' }).count(), await settlements.count());
  await screenshot(page, 'migration-4-settlement-preview-zh-light');
  await batch.getByLabel('已核对来源、映射与预检结果，确认写入').check();
  await batch.getByRole('button', { name: '确认导入' }).click();
  await batch.getByRole('heading', { name: '导入结果' }).waitFor();
  pass();
});
