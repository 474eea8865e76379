// The coding engine against the real service: a rule with two parameters is made on the
// maintenance page, three codes are generated from it, and after a change the rule is rolled back
// to its first version.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const toast = (page, text) => page.locator('[data-sonner-toast]').filter({ hasText: text });

async function listLoaded(panel, name) {
  const table = panel.getByRole('table', { name });
  await table.waitFor();
  await panel.page().waitForFunction((el) => !el.hasAttribute('aria-busy'), await table.elementHandle());
  return table;
}

async function create(page, panel, entity, fields) {
  await panel.getByRole('button', { name: '新增', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: `添加${entity}` });
  for (const [label, value] of fields) {
    const control = dialog.getByLabel(label, { exact: true });
    if ((await control.evaluate((el) => el.tagName)) === 'SELECT') await control.selectOption(value);
    else await control.fill(value);
  }
  await dialog.getByRole('button', { name: '确定', exact: true }).click();
  await toast(page, '新增成功').last().waitFor();
  await dialog.waitFor({ state: 'hidden' });
}

test('a rule with two parameters issues three codes and is rolled back to its first version', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'codeRules');
  await signInAsDemo(stack, page);

  await openItem(page, 'code', '编码规则');
  let panel = shown(page);
  await listLoaded(panel, '编码规则');
  await create(page, panel, '编码规则', [
    ['规则编码', 'E2E-PZ'],
    ['规则名称', '浏览器测试凭证号'],
    ['规则类型', 'VOUCHER'],
    ['编码结构', '{dept}+{site}+SEQ3'],
    ['分隔符', '-'],
  ]);
  await panel.getByRole('row').filter({ hasText: 'E2E-PZ' }).waitFor();
  await screenshot(page, 'code-1-rules-zh-light');

  await openItem(page, 'code', '规则参数');
  panel = shown(page);
  await listLoaded(panel, '规则参数');
  await create(page, panel, '规则参数', [['规则编码', 'E2E-PZ'], ['参数键', 'dept'], ['参数值', 'FIN'], ['是否必填', '1'], ['排序', '1']]);
  await create(page, panel, '规则参数', [['规则编码', 'E2E-PZ'], ['参数键', 'site'], ['参数值', 'CN'], ['排序', '2']]);
  await panel.getByRole('row').filter({ hasText: 'site' }).waitFor();

  await openItem(page, 'code', '编码生成');
  panel = shown(page);
  const rulePicker = panel.getByRole('combobox').first();
  await panel.getByRole('option', { name: /浏览器测试凭证号/ }).waitFor({ state: 'attached' });
  await rulePicker.selectOption({ label: (await panel.getByRole('option', { name: /浏览器测试凭证号/ }).textContent()) ?? '' });
  await panel.getByPlaceholder('请输入site').waitFor();
  assert.equal(await panel.getByPlaceholder('请输入dept').inputValue(), 'FIN');
  await panel.getByPlaceholder('请输入业务名称').fill('浏览器测试');
  const codes = [];
  for (let i = 0; i < 3; i++) {
    const answered = page.waitForResponse((r) => r.url().endsWith('/finance/code/generate/generate'));
    await panel.getByRole('button', { name: '生成编码' }).click();
    const answer = await answered;
    assert.equal(answer.status(), 200);
    codes.push((await answer.json()).generatedCode);
  }
  assert.deepEqual(codes, ['FIN-CN-001', 'FIN-CN-002', 'FIN-CN-003']);
  await panel.getByRole('status', { name: '生成结果' }).filter({ hasText: 'FIN-CN-003' }).waitFor();
  const history = await listLoaded(panel, '编码生成历史');
  await history.getByRole('row').filter({ hasText: 'FIN-CN-003' }).waitFor();
  assert.equal(await history.getByRole('row').filter({ hasText: /FIN-CN-00[123]/ }).count(), 3);
  await screenshot(page, 'code-2-generate-zh-light');

  // A change to the rule is a second version.
  await openItem(page, 'code', '编码规则');
  panel = shown(page);
  const table = await listLoaded(panel, '编码规则');
  await table.getByRole('row').filter({ hasText: 'E2E-PZ' }).getByRole('button', { name: '修改' }).click();
  const dialog = page.getByRole('dialog', { name: '修改编码规则' });
  await dialog.getByLabel('前缀', { exact: true }).fill('X');
  await dialog.getByRole('button', { name: '确定', exact: true }).click();
  await toast(page, '修改成功').last().waitFor();
  await table.getByRole('row').filter({ hasText: 'E2E-PZ' }).filter({ hasText: 'X' }).waitFor();

  await openItem(page, 'code', '规则版本');
  panel = shown(page);
  await listLoaded(panel, '规则版本');
  await panel.getByRole('searchbox', { name: '规则编码' }).fill('E2E-PZ');
  await panel.getByRole('button', { name: '搜索', exact: true }).click();
  const versions = await listLoaded(panel, '规则版本');
  await versions.getByRole('row').filter({ hasText: 'E2E-PZ' }).nth(1).waitFor();
  const first = versions.getByRole('row').filter({ hasText: 'E2E-PZ' }).filter({ has: page.getByRole('cell', { name: '1', exact: true }) });
  await screenshot(page, 'code-3-versions-zh-light');
  await first.getByRole('button', { name: '回滚' }).click();
  const confirm = page.getByRole('dialog', { name: '回滚确认' });
  await confirm.getByText('是否确认将规则「E2E-PZ」回滚到版本 1?', { exact: false }).waitFor();
  await confirm.getByRole('button', { name: '确定回滚' }).click();
  await toast(page, '已回滚到版本 1').waitFor();
  await confirm.waitFor({ state: 'hidden' });
  await versions.getByRole('row').filter({ hasText: 'E2E-PZ' }).nth(2).waitFor();

  // The rule has its first configuration back, and the audit log names each change.
  await openItem(page, 'code', '编码规则');
  panel = shown(page);
  const rules = await listLoaded(panel, '编码规则');
  await panel.getByRole('button', { name: '搜索', exact: true }).click();
  await listLoaded(panel, '编码规则');
  const row = rules.getByRole('row').filter({ hasText: 'E2E-PZ' });
  await page.waitForFunction(
    (el) => !el.textContent.includes('X'),
    await row.elementHandle(),
  );
  await openItem(page, 'code', '规则审计');
  panel = shown(page);
  const audit = await listLoaded(panel, '规则审计');
  await audit.getByRole('row').filter({ hasText: 'E2E-PZ' }).nth(2).waitFor();
  // By the operation cell alone: every row's actions hold an Edit button named like the update chip.
  const withOperation = (name) => audit.getByRole('row').filter({ hasText: 'E2E-PZ' }).filter({ has: page.getByRole('cell', { name, exact: true }) });
  assert.equal(await withOperation('新增').count(), 1);
  assert.equal(await withOperation('修改').count(), 2);
  await screenshot(page, 'code-4-audit-zh-light');
  pass();
});
