// 1688 reconciliation against the real service: the sample bill written by scripts/alibaba-bill is
// imported into the demo company, the abnormal orders are shown with their reasons, and one of
// them leads to the payments of its purchase order; a bill with an unreadable row is kept and the
// row comes back as a workbook.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, shown, openItem } from './lib/pages.mjs';
import { repoRoot } from './lib/paths.mjs';
import { stackForFile } from './lib/stack.mjs';
import { assertAccessible } from './lib/axe.mjs';

const stack = stackForFile();

test('import the sample bill, open the abnormal orders and trace one to its payments', async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'tovrel-alibaba-'));
  execFileSync('perl', [join(repoRoot, 'scripts', 'alibaba-bill'), dir]);
  const { page, pass } = await openSignInPage(stack, t, 'alibabaRecon');
  await signInAsDemo(stack, page);
  await openItem(page, 'recon', '1688 对账');
  const panel = shown(page).first();
  await panel.getByText('账单日：2026-11-30').waitFor();

  const uploaded = page.waitForResponse((r) => r.url().endsWith('/purchaseAlibabaSettlement/uploadPayDate'));
  await panel.getByTestId('alibaba-file').setInputFiles(join(dir, 'alibaba-bill.xlsx'));
  assert.equal((await uploaded).status(), 200);
  await page.locator('[data-sonner-toast]').filter({ hasText: '1688 账单导入成功' }).waitFor();
  // The newest period comes first and is selected.
  const card = panel.getByRole('button', { name: /账单日：2026-12-10/ });
  await card.waitFor();
  assert.equal(await card.getAttribute('aria-pressed'), 'true');
  await assertAccessible(page, 'the 1688 bill cards');
  const orders = panel.getByRole('table', { name: '1688 账单明细' });
  await orders.getByRole('row').filter({ hasText: '2612168801' }).waitFor();

  await panel.getByRole('switch', { name: '检查异常单据' }).check();
  await orders.getByRole('row').filter({ hasText: '2612168801' }).waitFor({ state: 'detached' });
  const abnormal = orders.getByRole('row').filter({ hasText: /261216880[2-5]/ });
  await abnormal.nth(3).waitFor();
  assert.equal(await abnormal.count(), 4);
  await orders.getByText('没有对应的采购单').waitFor();
  await orders.getByText('付款金额不一致：1688 630.00，采购单 600.00').waitFor();
  await screenshot(page, 'alibabaRecon-1-abnormal-zh-light');

  await orders.getByRole('button', { name: '2612168803' }).click();
  await panel.getByText('1688 订单：2612168803').waitFor();
  const payments = panel.getByRole('table', { name: '1688 付款明细' });
  await payments.getByText('(168.00)：退款').waitFor();
  await payments.getByText('1,680.00', { exact: true }).waitFor();
  assert.match((await panel.getByTestId('alibaba-payment-total').textContent()) ?? '', /1,512\.00/);
  await screenshot(page, 'alibabaRecon-2-payments-zh-light');

  await panel.getByRole('button', { name: '清除筛选' }).click();
  await panel.getByPlaceholder('请输入 SKU').waitFor();

  // A bill with an unreadable row: the rest is kept and the rows come back as error.xlsx.
  const broken = join(dir, 'broken.csv');
  writeFileSync(
    broken,
    '账单日,买家账号,入账金额,订单笔数,还款日,导出时间\n2026-12-12,tovrel_trading,100.00,2,,\n订单明细\n' +
      '订单号,订单支付时间,支付金额\nB1,2026-12-01 10:00:00,100.00\nB2,2026-12-02 10:00:00,1.234\n',
  );
  const download = page.waitForEvent('download');
  await panel.getByTestId('alibaba-file').setInputFiles(broken);
  assert.equal((await download).suggestedFilename(), 'error.xlsx');
  await page.locator('[data-sonner-toast]').filter({ hasText: '导入完成，存在异常单据' }).waitFor();
  await panel.getByRole('button', { name: /账单日：2026-12-12/ }).waitFor();
  pass();
});
