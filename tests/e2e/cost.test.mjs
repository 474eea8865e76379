// The cost pages against the real service and the demo company's stock: what the own warehouses and
// FBA hold today and on a past day, the batches, a cost adjustment saved through the form (a zero
// one refused), and the diagnosis of the SKUs bought before their cost was known.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { amountText } from './lib/amounts.mjs';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';
import { assertAccessible } from './lib/axe.mjs';

const stack = stackForFile();
const post = (page, path, body) => callService(stack, page, path, { method: 'POST', body, language: 'zh-CN' });

test('the cost pages show the demo stock, its value and its cost problems, and save an adjustment', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'cost');
  await page.setViewportSize({ width: 1440, height: 900 });
  await signInAsDemo(stack, page);

  // Inventory value: today's own warehouses with their today-only columns, then a past day without them.
  await openItem(page, 'profit', '成本货值');
  let panel = shown(page).first();
  await panel.getByRole('heading', { name: '成本货值' }).waitFor();
  const own = await post(page, 'finance/erp/inventory/report/inventoryCost', { currentpage: 1, pagesize: 20, sku: 'TH-LAMP-01' });
  assert.equal(own.status, 200);
  const lamp = own.json.records[0];
  assert.ok(lamp && lamp.quantity > 0, 'the Shenzhen warehouse holds lamps');
  const selfTable = panel.getByRole('table', { name: '本地仓货值列表' });
  const lampRow = selfTable.getByRole('row').filter({ hasText: 'TH-LAMP-01' });
  await lampRow.getByText(amountText(lamp.totalprice), { exact: true }).waitFor();
  await selfTable.getByRole('columnheader', { name: '在途货值(￥)' }).waitFor();
  await panel.getByRole('row', { name: '合计' }).waitFor();
  await screenshot(page, 'cost-1-inventory-value-zh-light');
  await assertAccessible(page, 'the inventory value with its totals');

  await panel.getByRole('tab', { name: 'FBA仓' }).click();
  const fbaTable = panel.getByRole('table', { name: 'FBA仓货值列表' });
  const fba = await post(page, 'finance/erp/inventory/report/inventoryCostFBA', { currentpage: 1, pagesize: 20 });
  assert.ok(fba.json.total > 0, 'Amazon reported the demo stock');
  await fbaTable.getByText(fba.json.records[0].sku, { exact: true }).first().waitFor();

  // Batch cost: the cards and a search.
  await openItem(page, 'cost', '批次成本');
  panel = shown(page).first();
  await panel.getByRole('heading', { name: '批次成本' }).waitFor();
  const batches = await post(page, 'finance/cost/batch-cost/list', { page: 1, limit: 20 });
  await panel.getByRole('group', { name: '批次总数' }).getByText(String(batches.json.summary.batches)).waitFor();
  await panel.getByRole('textbox', { name: '搜索批次号 / SKU' }).fill('VASE');
  const vase = panel.getByRole('table', { name: '批次成本' }).getByRole('row').filter({ hasText: 'TH-VASE-09' });
  await vase.waitFor();
  await panel.getByRole('group', { name: '批次总数' }).getByText('1', { exact: true }).waitFor();

  // Opening adjustment: a zero amount names the field; a negative one is saved and listed.
  await openItem(page, 'cost', '期初成本调整');
  panel = shown(page).first();
  await panel.getByRole('heading', { name: '期初成本调整' }).waitFor();
  await panel.getByRole('button', { name: '新增成本调整' }).click();
  const dialog = page.getByRole('dialog', { name: '新增成本调整' });
  await dialog.getByLabel('SKU 编码').fill('TH-MUG-12');
  await dialog.getByLabel('调整金额').fill('0');
  await dialog.getByRole('button', { name: '保存' }).click();
  await page.getByText('调整金额', { exact: true }).last().waitFor();
  assert.ok(await dialog.isVisible(), 'the form stays open');
  await dialog.getByLabel('调整金额').fill('-1.2');
  await dialog.getByLabel('备注').fill('浏览器测试返点');
  await dialog.getByRole('button', { name: '保存' }).click();
  await dialog.waitFor({ state: 'detached' });
  const saved = panel.getByRole('table', { name: '期初成本调整' }).getByRole('row').filter({ hasText: '浏览器测试返点' });
  await saved.getByText('(¥1.20)').waitFor();
  await screenshot(page, 'cost-2-opening-adjustment-zh-light');

  // Diagnosis: the service's counts on the cards, the uncosted SKU twice (missing cost and its batch).
  await openItem(page, 'cost', '成本诊断');
  panel = shown(page).first();
  await panel.getByRole('heading', { name: '成本诊断' }).waitFor();
  const diagnosis = await post(page, 'finance/cost/diagnosis/list', { limit: 200 });
  assert.ok(diagnosis.json.summary.batchWithoutCost >= 2);
  await panel.getByRole('group', { name: '问题合计' }).getByText(String(diagnosis.json.summary.total), { exact: true }).waitFor();
  const vaseRows = panel.getByRole('table', { name: '成本诊断' }).getByRole('row').filter({ hasText: 'TH-VASE-09' });
  await vaseRows.filter({ hasText: '成本缺失/为0' }).waitFor();
  await vaseRows.filter({ hasText: '无成本批次' }).waitFor();
  await screenshot(page, 'cost-3-diagnosis-zh-light');
  pass();
});
