// The settlement centre against the real service: a US settlement report from scripts/demo-files is
// imported on the migration page, its month shows on the board in yuan, and the settlement is posted
// as a voucher that opens from the settlement. The report's two settlements start 34 days ago, so
// the second is deposited four days ago, in an accounting period still open.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { repoRoot } from './lib/paths.mjs';
import { stackForFile } from './lib/stack.mjs';

const day = (offset) => new Date(Date.now() + offset * 86_400_000).toISOString().slice(0, 10);
const start = day(-34);

let files;
before(async () => {
  files = mkdtempSync(join(tmpdir(), 'tovrel-settlement-e2e-'));
  execFileSync('python3', [join(repoRoot, 'scripts/demo-files'), files, '--start', start]);
});
after(async () => {
  if (files) rmSync(files, { recursive: true, force: true });
});
const stack = stackForFile();

test('an imported settlement shows on the board and becomes a voucher opened from it', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'settlementCenter');
  await signInAsDemo(stack, page);

  // The report as a seller saves it from Amazon, imported under one of the company's stores.
  await openItem(page, 'settings', '数据迁移');
  let panel = shown(page).first();
  const source = panel.getByRole('region', { name: '来源与映射' });
  await source.getByLabel('迁移数据').selectOption('amazon_settlement');
  await source.getByLabel('来源系统').selectOption('amazon');
  await panel.getByLabel('上传迁移文件').setInputFiles(join(files, 'amazon-settlement-us.csv'));
  await panel.getByText(/已读取 \d+ 行/).waitFor();
  await source.getByLabel('店铺').selectOption('Tovrel Home 北美店');
  await panel.getByRole('button', { name: '执行预检' }).click();
  const batch = panel.getByRole('region', { name: '预检结果' });
  await batch.getByLabel('已核对来源、映射与预检结果，确认写入').check();
  await batch.getByRole('button', { name: '确认导入' }).click();
  await batch.getByRole('heading', { name: '导入结果' }).waitFor();

  await openItem(page, 'settlement', '结算中心');
  panel = shown(page).first();
  const board = panel.getByRole('table', { name: '看板' });
  await board.waitFor();
  const month = start.slice(0, 7);
  await panel.getByLabel('起始月份').fill(month);
  await panel.getByLabel('结束月份').fill(month);
  await panel.getByRole('button', { name: '查询' }).click();
  const shownMonth = board.getByRole('row').filter({ hasText: month });
  await shownMonth.waitFor();
  const cells = await shownMonth.locator('td').allTextContents();
  assert.match(cells[3], /^¥[\d,]+\.\d\d$/, 'sales in yuan');
  await screenshot(page, 'settlementCenter-1-board-zh-light');

  await panel.getByRole('tab', { name: '结算单' }).click();
  await panel.getByLabel('搜索结算').fill('22961547092');
  const row = panel.getByRole('row').filter({ hasText: '22961547092' });
  await row.getByRole('button', { name: '生成凭证' }).click();
  const open = row.getByRole('button', { name: /查看凭证 记-\d{3}/ });
  await open.waitFor();
  await screenshot(page, 'settlementCenter-2-settlements-zh-light');
  await open.click();
  const editor = shown(page).first();
  const docNo = editor.getByLabel('原单据编号');
  await docNo.waitFor();
  // The editor shows its fields before the voucher's answer fills them.
  const deadline = Date.now() + 15_000;
  let named = await docNo.inputValue();
  while (!named && Date.now() < deadline) {
    await page.waitForTimeout(100);
    named = await docNo.inputValue();
  }
  assert.equal(named, '22961547092', 'the voucher names its settlement');
  await screenshot(page, 'settlementCenter-3-voucher-zh-light');
  pass();
});
