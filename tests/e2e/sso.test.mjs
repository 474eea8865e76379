// Single sign-on in a plain browser against the real service: the provider button leads to the
// service's stand-in provider page, which sends the browser back to the interface's result route;
// the ticket is exchanged once and the page lands signed in, with the ticket gone from the address.
// A refused sign-on shows its reason, and a result this page never started is not exchanged.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { openSignInPage } from './lib/pages.mjs';
import { stackForFile } from './lib/stack.mjs';

const DEMO_EMAIL = 'admin@demo.tovrel.example';

const stack = stackForFile();

/** Counts the ticket exchanges the page asks for. */
function countExchanges(page) {
  const seen = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/api/v1/auth/sso/exchange')) seen.push(request);
  });
  return seen;
}

test('a provider button signs in through the stand-in provider and lands in the shell', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'sso');
  const exchanges = countExchanges(page);
  await page.locator('#login-company').fill(stack.service.demo.company);
  await page.getByRole('button', { name: '使用飞书登录' }).click();

  await page.locator('#email').waitFor();
  await page.locator('#email').fill(DEMO_EMAIL);
  await page.locator('#password').fill(stack.service.demo.password);
  const exchanged = page.waitForResponse((response) => response.url().endsWith('/api/v1/auth/sso/exchange'));
  await page.locator('form button[type="submit"]').click();
  assert.equal((await exchanged).status(), 200);

  // Once stored, the interface is loaded afresh for the new identity.
  await page.waitForEvent('load');
  await page.getByTestId('app-shell').waitFor();
  assert.equal(exchanges.length, 1);
  const address = new URL(page.url());
  assert.equal(address.pathname, '/');
  assert.equal(address.search, '');
  assert.ok(await page.evaluate(() => JSON.parse(sessionStorage.getItem('tovrel_tokens') ?? 'null')?.accessToken));
  assert.equal(await page.evaluate(() => sessionStorage.getItem('tovrel_display_name')), DEMO_EMAIL);
  await screenshot(page, 'sso-1-signed-in');
  pass();
});

test('a refused sign-on shows its reason and leads back to the sign-in page', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'sso');
  await page.locator('#login-company').fill('没有这家公司');
  await page.getByRole('button', { name: '使用钉钉登录' }).click();

  await page.getByRole('alert').filter({ hasText: '未找到该公司或企业未启用 SSO,请在登录页核对公司名称后重试' }).waitFor();
  await screenshot(page, 'sso-2-refused');
  await page.getByRole('button', { name: '返回登录' }).click();
  await page.locator('#login-company').waitFor();
  pass();
});

test('a result this page did not start is not exchanged', async (t) => {
  const { page, pass } = await openSignInPage(stack, t, 'sso');
  const exchanges = countExchanges(page);
  await page.goto(`${stack.web.url}/sso/result?ok=1&ticket=${'a'.repeat(40)}&state=forged`);
  await page.getByRole('alert').filter({ hasText: '此登录结果不是由本程序发起的' }).waitFor();
  assert.equal(exchanges.length, 0);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('tovrel_tokens')), null);
  pass();
});
