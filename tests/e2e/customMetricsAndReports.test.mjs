// Custom metrics and custom reports against the real service with the demo company: a metric with a
// formula over another metric is saved and a metric the formula names cannot be deleted; a report's
// typed dimensions become exactly their names, and a report without dimensions shows "—". Each page
// is looked at in a screenshot at the window's size.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

test('a formula metric is saved over another metric, which then cannot be deleted', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'custom-metrics');
  await signInAsDemo(stack, page);
  await openItem(page, 'report', '自定义指标');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '自定义指标' }).waitFor();
  await panel.getByText('暂无自定义指标').waitFor();

  const add = async (fields) => {
    await panel.getByRole('button', { name: '新增自定义指标' }).click();
    const dialog = page.getByRole('dialog', { name: '新增自定义指标' });
    for (const [label, value] of Object.entries(fields)) await dialog.getByLabel(label, { exact: true }).fill(value);
    return dialog;
  };
  let dialog = await add({ 指标名称: '销售额', 编码: 'sales', 单位: '元' });
  await dialog.getByRole('button', { name: '保存' }).click();
  await dialog.waitFor({ state: 'hidden' });
  const table = panel.getByRole('table', { name: '自定义指标' });
  await table.getByRole('row', { name: /销售额/ }).waitFor();

  dialog = await add({ 指标名称: '三分之一销售额', 编码: 'sales_third', 公式: 'sales / 3 + unknown' });
  await dialog.getByLabel('聚合方式').selectOption({ label: '平均' });
  await dialog.getByRole('button', { name: '保存' }).click();
  await page.getByText('公式中的“unknown”不是已有指标的编码').waitFor();
  await screenshot(page, 'custom-metrics-refused-formula');
  await dialog.getByLabel('公式').fill('（sales ÷ 3）× 3');
  await dialog.getByRole('button', { name: '保存' }).click();
  await dialog.waitFor({ state: 'hidden' });
  const formulaRow = table.getByRole('row', { name: /三分之一销售额/ });
  await formulaRow.waitFor();
  assert.match(await formulaRow.innerText(), /sales_third[\s\S]*手工[\s\S]*平均[\s\S]*（sales ÷ 3）× 3/);

  await table.getByRole('row', { name: /销售额 sales 手工/ }).getByRole('button', { name: '删除' }).click();
  await page.getByText('指标「销售额」已被指标「三分之一销售额」的公式引用，不能删除').waitFor();
  assert.equal(await table.getByRole('row', { name: /销售额/ }).count(), 2, 'the metric the formula names stays');
  await screenshot(page, 'custom-metrics');
  pass();
});

test('a report keeps exactly its typed dimensions, and one without dimensions shows a dash', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'custom-reports');
  await signInAsDemo(stack, page);
  await openItem(page, 'report', '自定义报表');
  const panel = shown(page).first();
  await panel.getByRole('heading', { name: '自定义报表' }).waitFor();

  await panel.getByRole('button', { name: '新增自定义报表' }).click();
  let dialog = page.getByRole('dialog', { name: '新增自定义报表' });
  await dialog.getByLabel('报表名称').fill('店铺月报');
  await dialog.getByLabel('数据源').selectOption({ label: '电商' });
  await dialog.getByLabel('维度（逗号分隔）').fill('店铺，站点,\n月份, ');
  await dialog.getByLabel('指标（逗号分隔）').fill('销售额');
  await screenshot(page, 'custom-reports-new');
  await dialog.getByRole('button', { name: '保存' }).click();
  await page.getByText('保存成功').first().waitFor();
  await dialog.waitFor({ state: 'hidden' });
  const table = panel.getByRole('table', { name: '自定义报表' });
  const row = table.getByRole('row', { name: /店铺月报/ });
  await row.waitFor();
  assert.match(await row.innerText(), /店铺月报\s+电商\s+店铺, 站点, 月份\s+销售额/);

  await panel.getByRole('button', { name: '新增自定义报表' }).click();
  dialog = page.getByRole('dialog', { name: '新增自定义报表' });
  await dialog.getByLabel('报表名称').fill('无维度报表');
  await dialog.getByRole('button', { name: '保存' }).click();
  await dialog.waitFor({ state: 'hidden' });
  const bare = table.getByRole('row', { name: /无维度报表/ });
  await bare.waitFor();
  assert.match(await bare.innerText(), /无维度报表\s+结算\s+—\s+—/);
  await bare.getByRole('button', { name: '编辑' }).click();
  dialog = page.getByRole('dialog', { name: '编辑自定义报表' });
  assert.equal(await dialog.getByLabel('维度（逗号分隔）').inputValue(), '');
  await screenshot(page, 'custom-reports');
  await dialog.getByRole('button', { name: '取消' }).click();

  await panel.getByRole('searchbox', { name: '报表名称' }).fill('店铺');
  await bare.waitFor({ state: 'detached' });
  assert.equal(await table.getByRole('row', { name: /店铺月报/ }).count(), 1);
  pass();
});
