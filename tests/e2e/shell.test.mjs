// The app shell against the real service: after sign-in the rail opens pages as tabs, a hidden tab's
// page stays alive, tabs close by the strip's rules, the avatar can be changed, and the frame is
// looked at in light and dark, Chinese and English.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { test } from 'node:test';
import { gzipSync } from 'node:zlib';
import { screenshot } from './lib/browser.mjs';
import { distDir } from './lib/paths.mjs';
import { openSignInPage, callService } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';
import { assertAccessible } from './lib/axe.mjs';

const stack = stackForFile();

const openPage = (t) => openSignInPage(stack, t, 'shell');

/** Signs the demo admin in and answers the save-password offer; resolves with how long the steps from Enter to the shell's first page took. */
async function signIn(page) {
  const { company, username, password } = stack.service.demo;
  await page.locator('#login-company').fill(company);
  await page.locator('#login-username').fill(username);
  await page.locator('#login-password').fill(password);
  const answered = {};
  const noteAnswer = (response) => {
    const url = response.url();
    if (url.endsWith('/auth/headless-login')) answered.signIn ??= Date.now();
    if (url.endsWith('/platform/products/finance/access')) answered.access ??= Date.now();
  };
  page.on('response', noteAnswer);
  const started = Date.now();
  await page.locator('#login-password').press('Enter');
  // Matched by CSS, not by role: the save-password offer hides the shell from role queries.
  await page.locator('[data-testid="app-shell"] [role="tabpanel"]').locator('h1', { hasText: '财务概览' }).first().waitFor();
  const shown = Date.now();
  page.off('response', noteAnswer);
  const offer = page.getByRole('dialog', { name: '是否保存密码到本设备？' });
  await offer.waitFor({ timeout: 5000 }).then(
    () => offer.getByRole('button', { name: '暂不保存' }).click(),
    () => undefined,
  );
  await offer.waitFor({ state: 'hidden' });
  return { total: shown - started, signInCall: answered.signIn - started, accessCheck: answered.access - answered.signIn, shellAfterAccess: shown - answered.access };
}

const strip = (page) => page.getByRole('tablist', { name: /打开的功能页|Open pages/ });
const tabs = (page) => strip(page).getByRole('tab');
const tabTitles = (page) => tabs(page).allTextContents();
// Within the strip: a page may have tabs of its own (the profit report's dimensions), and a hidden tab keeps its page.
const activeTitle = (page) => strip(page).locator('[role="tab"][aria-selected="true"]').textContent();
const rail = (page, group) => page.locator(`[data-group="${group}"]`);

function initialScriptGzipBytes() {
  const html = readFileSync(resolve(distDir, 'index.html'), 'utf8');
  const files = [...html.matchAll(/<(?:script[^>]+src|link[^>]+rel="modulepreload"[^>]+href)="([^"]+\.js)"/g)].map((m) => m[1]);
  return files.reduce((sum, file) => sum + gzipSync(readFileSync(resolve(distDir, '.' + file))).length, 0);
}

test('the rail opens pages as tabs that keep their pages, close by the strip’s rules and survive a language switch', async (t) => {
  const { page, pass } = await openPage(t);
  const timing = await signIn(page);
  t.diagnostic(
    `Enter to shell rendered: ${timing.total} ms (sign-in call ${timing.signInCall} ms, access check ${timing.accessCheck} ms, ` +
      `shell after the check ${timing.shellAfterAccess} ms); initial JavaScript ${(initialScriptGzipBytes() / 1024).toFixed(1)} KiB gzip`,
  );

  assert.deepEqual(await tabTitles(page), ['总览']);
  assert.equal(await rail(page, 'dashboard').getAttribute('aria-current'), 'true');
  await screenshot(page, 'shell-1-zh-light-home');

  // Five pages from the rail: each group's first page.
  const opened = [
    ['funds', '资金流水'],
    ['profit', '利润报告'],
    ['vouchers', '凭证列表'],
    ['ledger', '总账'],
    ['settings', '数据迁移'],
  ];
  for (const [group, title] of opened) {
    await rail(page, group).click();
    assert.equal(await activeTitle(page), title);
    await page.keyboard.press('Escape');
  }
  assert.deepEqual(await tabTitles(page), ['总览', ...opened.map(([, title]) => title)]);
  const crumbs = await page.getByRole('navigation', { name: '面包屑' }).getByRole('listitem').allTextContents();
  assert.deepEqual(crumbs, ['基础设置', '数据迁移']);

  // A hidden tab keeps its page: the same element, with what was left on it, comes back.
  const journal = page.locator('[role="tabpanel"][data-tab-path="/funds/journal"]');
  await journal.evaluate((panel) => {
    panel.firstElementChild.dataset.leftHere = 'yes';
  });
  await tabs(page).filter({ hasText: '总账' }).click();
  assert.equal(await journal.isVisible(), false);
  await tabs(page).filter({ hasText: '资金流水' }).click();
  assert.equal(await activeTitle(page), '资金流水');
  assert.equal(await journal.locator(':scope > *').first().getAttribute('data-left-here'), 'yes');

  // Choosing the shown page again from its menu re-activates it instead of opening another tab.
  await rail(page, 'funds').hover();
  const fundsMenu = page.getByRole('menu', { name: '资金' });
  await fundsMenu.waitFor();
  await fundsMenu.getByRole('menuitem', { name: '收款单' }).click();
  assert.equal(await activeTitle(page), '收款单');
  await page.getByRole('button', { name: '关闭 收款单' }).click();
  assert.equal(await activeTitle(page), '数据迁移', 'closing the active last tab shows the new last tab');
  await page.getByRole('button', { name: '关闭 利润报告' }).click();
  assert.equal(await activeTitle(page), '数据迁移', 'closing an inactive tab leaves the shown one');
  await tabs(page).filter({ hasText: '凭证列表' }).click();
  await page.getByRole('button', { name: '关闭 凭证列表' }).click();
  assert.equal(await activeTitle(page), '总账', 'closing the active middle tab shows its right-hand neighbour');
  assert.deepEqual(await tabTitles(page), ['总览', '资金流水', '总账', '数据迁移']);
  await page.locator('[data-group-menu]').waitFor({ state: 'detached' });
  await screenshot(page, 'shell-2-zh-light-tabs');
  await assertAccessible(page, 'the shell with its tabs');

  // English through the user menu: the rail, the tabs and the crumbs follow at once.
  await page.getByTestId('user-avatar').click();
  await page.getByRole('menuitem', { name: '切换语言 (中 / EN)' }).click();
  await page.getByRole('tab', { name: 'Fund Journal' }).waitFor();
  assert.deepEqual(await tabTitles(page), ['Overview', 'Fund Journal', 'General Ledger', 'Data migration']);
  await screenshot(page, 'shell-3-en-light');

  await page.getByRole('radio', { name: 'Dark' }).click();
  assert.match(await page.locator('html').getAttribute('class'), /\bdark\b/);
  await rail(page, 'profit').hover();
  await page.getByRole('menu', { name: 'Profit & Cost' }).waitFor();
  await screenshot(page, 'shell-4-en-dark-menu');
  await assertAccessible(page, 'the English shell with a group menu open');
  await page.keyboard.press('Escape');

  await page.getByTestId('user-avatar').click();
  await page.getByRole('menuitem', { name: 'Switch Language (Chinese / English)' }).click();
  await page.getByRole('tab', { name: '资金流水' }).waitFor();
  await page.getByTestId('user-avatar').click();
  await page.getByRole('menuitem', { name: '个人设置' }).click();
  await page.getByRole('heading', { name: '个人设置' }).waitFor();
  assert.equal(await activeTitle(page), '个人设置', 'the user menu names the tab it opens');
  await screenshot(page, 'shell-5-zh-dark-settings');
  pass();
});

test('the avatar changes to a preset and to an uploaded picture, and the profile keeps it', async (t) => {
  const { page, pass } = await openPage(t);
  await signIn(page);
  const avatar = page.getByTestId('user-avatar');
  await avatar.getByText('演').waitFor().catch(() => undefined);

  await avatar.click();
  await page.getByRole('menuitem', { name: /更换头像|Change Avatar/ }).click();
  const dialog = page.getByRole('dialog', { name: /更换头像|Change Avatar/ });
  const save = dialog.getByRole('button', { name: '保存' });
  assert.equal(await save.isDisabled(), true, 'nothing chosen, nothing to save');
  await dialog.getByRole('radio', { name: 'maple' }).click();
  await screenshot(page, 'shell-6-avatar-dialog');
  const presetSaved = page.waitForResponse((r) => r.url().endsWith('/api/v1/users/me/avatar/preset'));
  await save.click();
  assert.equal((await presetSaved).status(), 200);
  await dialog.waitFor({ state: 'hidden' });
  assert.match(await avatar.locator('img').getAttribute('src'), /^data:image\/svg\+xml/);

  await avatar.click();
  await page.getByRole('menuitem', { name: /更换头像|Change Avatar/ }).click();
  await dialog.getByRole('tab', { name: '上传图片' }).click();
  const png = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
    'base64',
  );
  await dialog.getByTestId('avatar-file').setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer: png });
  const uploaded = page.waitForResponse((r) => r.url().endsWith('/api/v1/users/me/avatar'));
  await dialog.getByRole('button', { name: '保存' }).click();
  assert.equal((await uploaded).status(), 200);
  await dialog.waitFor({ state: 'hidden' });
  const src = await avatar.locator('img').getAttribute('src');
  assert.ok(src.startsWith(`${stack.service.url}/api/v1/avatars/`), src);

  // The service kept it: a fresh read of the profile shows the same picture.
  const profile = (await callService(stack, page, 'users/me')).json;
  assert.equal(profile.avatarUrl, src);
  pass();
});
