// Notifications against the real service: one sent by the service shows as a banner and in the
// centre, is read there and cleared; a javascript: address is never offered as a link.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage, signInAsDemo, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const call = (page, method, path, body) => callService(stack, page, path, { method, body });

test('a sent notification shows as a banner and in the centre, is read and cleared; javascript: is not offered', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'notifications');
  await signInAsDemo(stack, page);
  const bell = page.getByRole('button', { name: '消息', exact: true });
  await bell.waitFor();
  // The stream is open once the service has pushed its first count; give it a moment to connect.
  await page.waitForTimeout(1000);

  const risky = await call(page, 'POST', 'notifications', {
    title: '可疑链接',
    body: '<b>不应加粗</b>',
    category: 'system',
    data: { link: 'javascript:alert(document.cookie)' },
  });
  assert.equal(risky.status, 201);
  const sent = await call(page, 'POST', 'notifications', {
    title: '凭证已审核',
    body: '第一行\n第二行',
    severity: 'warning',
    type: 'finance.voucher_reviewed',
    data: { link: '/accounting/vouchers', count: 2 },
  });
  assert.equal(sent.status, 201);

  const banner = page.getByTestId('notification-banner');
  await banner.filter({ hasText: '凭证已审核' }).waitFor();
  await screenshot(page, 'notifications-1-banner');
  await page.getByTestId('notification-badge').filter({ hasText: /^[1-9]/ }).waitFor();

  await bell.click();
  await page.getByRole('button', { name: '查看全部 →' }).click();
  const centre = page.getByRole('dialog', { name: '消息中心' });
  await centre.waitFor();
  const rows = centre.getByTestId('notification-row');
  await rows.filter({ hasText: '可疑链接' }).waitFor();
  const unreadBefore = await centre.getByTestId('centre-unread').textContent();

  await rows.filter({ hasText: '可疑链接' }).click();
  const detail = centre.getByTestId('notification-detail');
  await detail.getByRole('heading', { name: '可疑链接' }).waitFor();
  assert.equal(await detail.getByText('前往处理').count(), 0, 'a javascript: address is not offered');
  assert.equal(await detail.locator('b').count(), 0, 'service text is not markup');
  await detail.getByText('<b>不应加粗</b>').waitFor();

  await rows.filter({ hasText: '凭证已审核' }).click();
  await detail.getByRole('heading', { name: '凭证已审核' }).waitFor();
  assert.equal(await detail.getByText('前往处理').getAttribute('href'), '/accounting/vouchers');
  assert.equal(await detail.getByTestId('detail-row').count(), 1);
  await page.waitForFunction(
    (before) => document.querySelector('[data-testid="centre-unread"]')?.textContent !== before,
    unreadBefore,
  );
  await screenshot(page, 'notifications-2-centre');
  const listed = await call(page, 'GET', 'notifications?limit=100');
  assert.equal(listed.json.data.find((n) => n.id === sent.json.id).isRead, true);
  assert.equal(listed.json.data.find((n) => n.id === risky.json.id).isRead, true);

  await centre.getByRole('button', { name: '清空' }).click();
  await centre.getByText('暂无消息').waitFor();
  assert.equal(await rows.count(), 0);
  const cleared = await call(page, 'GET', 'notifications?limit=100');
  assert.equal(cleared.json.total, 0);
  await page.keyboard.press('Escape');
  await centre.waitFor({ state: 'hidden' });
  pass();
});
