// The sign-in page against the real service: the demo account gets through the gate in Chinese, the
// language and theme chosen on the page survive a reload, and a refusal shows the service's own words.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { assertAccessible } from './lib/axe.mjs';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const openPage = (t) => openSignInPage(stack, t, 'login');

const GATE_TEXTS = ['正在验证应用授权', '无法进入此应用'];

/**
 * Past the gate: the sign-in form has gone and neither the gate's waiting nor its refusal screen is up,
 * so the interface behind it shows (whatever the home page currently is).
 */
function passedGate(page) {
  return page.waitForFunction(
    (gateTexts) => !document.querySelector('#login-company') && !gateTexts.some((text) => document.body.innerText.includes(text)),
    GATE_TEXTS,
  );
}

async function fillIn(page, { company, username, password }) {
  await page.locator('#login-company').fill(company);
  await page.locator('#login-username').fill(username);
  await page.locator('#login-password').fill(password);
}

test('the demo account signs in in Chinese, passes the gate and is offered to save its password', async (t) => {
  const { page, pass } = await openPage(t);
  assert.equal(await page.locator('html').getAttribute('lang'), 'zh-CN');
  assert.equal(await page.locator('html').getAttribute('data-tovrel-theme'), 'finance');
  await page.getByLabel('公司名称').waitFor();
  await screenshot(page, 'login-1-zh-light');
  await assertAccessible(page, 'the sign-in page');

  const accessChecks = [];
  page.on('response', (response) => {
    if (response.url().endsWith('/api/v1/platform/products/finance/access')) accessChecks.push(response.status());
  });
  await fillIn(page, stack.service.demo);
  await page.locator('#login-password').press('Enter');

  const prompt = page.getByRole('dialog', { name: '是否保存密码到本设备？' });
  await prompt.waitFor();
  await passedGate(page);
  assert.deepEqual(accessChecks, [200]);
  assert.ok(await page.evaluate(() => JSON.parse(sessionStorage.getItem('tovrel_tokens') ?? 'null')?.accessToken));
  await screenshot(page, 'login-2-signed-in-save-prompt');

  await prompt.getByRole('button', { name: '保存', exact: true }).click();
  await prompt.waitFor({ state: 'hidden' });
  const stored = await page.evaluate(() => localStorage.getItem('tovrel_login_history'));
  const history = JSON.parse(stored);
  assert.deepEqual(history.records, [{ company: stack.service.demo.company, username: stack.service.demo.username }]);
  const sealed = history.savedPasswords[`${stack.service.demo.company}::${stack.service.demo.username}`];
  assert.ok(sealed, 'the password is kept for the company and user');
  assert.ok(!stored.includes(stack.service.demo.password), 'and never in the clear');
  pass();
});

test('English and dark chosen on the sign-in page are kept across a reload', async (t) => {
  const { page, pass } = await openPage(t);
  await page.getByRole('button', { name: 'EN', exact: true }).click();
  await page.getByLabel('Company').waitFor();
  await page.getByRole('radio', { name: '深色' }).or(page.getByRole('radio', { name: 'Dark' })).click();
  assert.match((await page.locator('html').getAttribute('class')) ?? '', /\bdark\b/);

  await page.reload();
  await page.getByLabel('Company').waitFor();
  assert.equal(await page.locator('html').getAttribute('lang'), 'en-US');
  assert.match((await page.locator('html').getAttribute('class')) ?? '', /\bdark\b/);
  assert.equal(await page.getByRole('radio', { name: 'Dark' }).getAttribute('aria-checked'), 'true');
  assert.equal(await page.getByTestId('login-submit').textContent(), 'Sign in');
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem('tovrel_finance_lang'), localStorage.getItem('tovrel_theme_pref')]), [
    'en-US',
    'dark',
  ]);
  // The dark page really is dark: the product stylesheet's canvas, not the light one.
  assert.equal(await page.locator('.login-bg').evaluate((node) => getComputedStyle(node).backgroundColor), 'rgb(20, 24, 29)');
  await screenshot(page, 'login-3-en-dark');
  await assertAccessible(page, 'the English sign-in page in dark');
  pass();
});

test('a wrong password shows the service’s message and stays on the sign-in page', async (t) => {
  const { page, pass } = await openPage(t);
  await fillIn(page, { ...stack.service.demo, password: 'not-the-password' });
  const answer = page.waitForResponse((response) => response.url().endsWith('/api/v1/auth/headless-login'));
  await page.getByTestId('login-submit').click();
  const refused = await answer;
  assert.equal(refused.status(), 401);
  const { message } = await refused.json();
  assert.ok(message, 'the service explains the refusal');

  await page.getByRole('alert').filter({ hasText: message }).waitFor();
  assert.equal(await page.locator('#login-company').count(), 1);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('tovrel_tokens')), null);
  await screenshot(page, 'login-4-wrong-password');
  pass();
});
