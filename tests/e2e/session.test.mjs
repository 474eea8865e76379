// A sign-in survives a new run of the interface: the tokens live in session storage, which a new run
// does not have, and the refresh token in local storage, from which start-up renews the session.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { recordConsole, screenshot } from './lib/browser.mjs';
import { stackForFile } from './lib/stack.mjs';

const stack = stackForFile();

const readSession = (page) =>
  page.evaluate(() => ({
    tokens: JSON.parse(sessionStorage.getItem('tovrel_tokens') ?? 'null'),
    refreshToken: localStorage.getItem('refresh_token'),
    userKey: localStorage.getItem('session_user_key'),
  }));

/** The app shell, which only a signed-in, authorised user reaches. */
const home = (page) => page.getByTestId('app-shell');

test('a sign-in is renewed from the stored refresh token when the page starts again', async (t) => {
  const page = await stack.browser.newPage();
  const consoleLines = recordConsole(page);
  let finished = false;
  t.after(async () => {
    if (!finished) console.log(`page console:\n${consoleLines.join('\n')}\nservice log:\n${stack.service.log()}`);
    await page.close();
  });
  const serviceCalls = [];
  page.on('request', (request) => {
    if (request.url().startsWith(stack.service.url)) serviceCalls.push(`${request.method()} ${new URL(request.url()).pathname}`);
  });

  await page.goto(stack.web.url);
  await page.locator('#login-company').waitFor();
  await screenshot(page, 'session-1-signed-out');

  const { company, username, password } = stack.service.demo;
  await page.locator('#login-company').fill(company);
  await page.locator('#login-username').fill(username);
  await page.locator('#login-password').fill(password);
  await page.getByTestId('login-submit').click();
  await home(page).waitFor();
  const prompt = page.getByRole('button', { name: '暂不保存' });
  if (await prompt.isVisible()) await prompt.click();

  const signedIn = await readSession(page);
  assert.ok(signedIn.tokens?.accessToken, 'the tokens are in session storage');
  assert.equal(signedIn.refreshToken, signedIn.tokens.refreshToken);
  assert.equal(signedIn.userKey, `1:${signedIn.tokens.orgId}`);
  assert.ok(serviceCalls.includes('POST /api/v1/auth/headless-login'));
  assert.ok(serviceCalls.includes('GET /api/v1/platform/products/finance/access'));
  await screenshot(page, 'session-2-signed-in');

  // A reload within the same run keeps the session without asking the service for new tokens.
  serviceCalls.length = 0;
  await page.reload();
  await home(page).waitFor();
  assert.deepEqual((await readSession(page)).tokens, signedIn.tokens);
  assert.ok(!serviceCalls.includes('POST /api/v1/auth/refresh'), `no renewal on a plain reload: ${serviceCalls}`);

  // A new run has local storage but no session storage. Tokens carry their issue time in whole
  // seconds, so a renewal within the sign-in's own second could give back the very same access
  // token: the new run starts in the next second.
  const issuedAt = JSON.parse(Buffer.from(signedIn.tokens.accessToken.split('.')[1], 'base64url').toString()).iat;
  const nextSecond = (issuedAt + 1) * 1000 - Date.now();
  if (nextSecond > 0) await page.waitForTimeout(nextSecond);
  serviceCalls.length = 0;
  await page.evaluate(() => sessionStorage.clear());
  await page.reload();
  await home(page).waitFor();
  const renewed = await readSession(page);
  assert.deepEqual(serviceCalls.filter((call) => call.includes('/auth/')), ['POST /api/v1/auth/refresh']);
  assert.notEqual(renewed.tokens.accessToken, signedIn.tokens.accessToken);
  assert.notEqual(renewed.tokens.refreshToken, signedIn.tokens.refreshToken, 'the service rotates refresh tokens');
  assert.equal(renewed.refreshToken, renewed.tokens.refreshToken);
  assert.equal(renewed.tokens.orgId, signedIn.tokens.orgId);
  assert.ok(renewed.tokens.expiresAt > Date.now() + 60_000);
  assert.equal(await page.locator('#login-company').count(), 0);
  await screenshot(page, 'session-3-renewed');
  finished = true;
});
