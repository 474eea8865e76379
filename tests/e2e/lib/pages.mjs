import { recordConsole, screenshot } from './browser.mjs';

/**
 * A fresh page (its own storage) on the sign-in screen. If the test fails, prints what the interface
 * and the service said and keeps a screenshot named after the test; call `pass()` at the test's end.
 */
export async function openSignInPage(stack, t, artifactPrefix) {
  const page = await stack.browser.newPage({ viewport: { width: 1280, height: 800 } });
  const consoleLines = recordConsole(page);
  let passed = false;
  t.after(async () => {
    if (!passed) {
      console.log(`page console:\n${consoleLines.join('\n')}\nservice log:\n${stack.service.log()}`);
      await screenshot(page, `${artifactPrefix}-failed-${t.name.slice(0, 40).replace(/\W+/g, '-')}`).catch(() => {});
    }
    await page.close();
  });
  await page.goto(stack.web.url);
  await page.locator('#login-company').waitFor();
  return { page, pass: () => (passed = true) };
}

/** Signs the demo admin in on a page from `openSignInPage`, waits for the shell and declines the offer to save the password. */
export async function signInAsDemo(stack, page) {
  const { company, username, password } = stack.service.demo;
  await page.locator('#login-company').fill(company);
  await page.locator('#login-username').fill(username);
  await page.locator('#login-password').fill(password);
  await page.locator('#login-password').press('Enter');
  await page.getByTestId('app-shell').waitFor();
  const offer = page.getByRole('dialog', { name: /是否保存密码到本设备？|Save the password on this device\?/ });
  await offer.waitFor({ timeout: 5000 }).then(
    () => offer.getByRole('button', { name: /暂不保存|Not now/ }).click(),
    () => undefined,
  );
  await offer.waitFor({ state: 'hidden' });
}

/**
 * The shown tab's page, so a hidden tab's copy of the same page never answers a locator. Strict, like
 * any locator: where two panels may be visible for a moment (a tab opening), take `.first()`.
 */
export const shown = (page) => page.locator('[role="tabpanel"]:visible');

/**
 * Opens a navigation item: the rail's `group` (its `data-group`), then `itemName` in that group's menu.
 * With `orClose`, a menu that does not show the item is closed with Escape instead of failing, as the
 * fund journal and payment request tests have always opened their pages.
 */
export async function openItem(page, group, itemName, { orClose = false } = {}) {
  await page.locator(`[data-group="${group}"]`).click();
  const item = page.locator(`[data-group-menu="${group}"]`).getByRole('menuitem', { name: itemName });
  if (!orClose || (await item.isVisible().catch(() => false))) await item.click();
  else await page.keyboard.press('Escape');
}

/**
 * A call on the service under `/api/v1/` with the page's own sign-in (its tokens in session storage),
 * as another window of the program would make it. `language` sets Accept-Language, for answers whose
 * texts the page shows. Resolves with `{ status, json }`; an empty answer gives `json: null`.
 */
export function callService(stack, page, path, { method = 'GET', body, language } = {}) {
  return page.evaluate(
    async ({ url, path, method, body, language }) => {
      const tokens = JSON.parse(sessionStorage.getItem('tovrel_tokens'));
      const headers = { 'Content-Type': 'application/json', Authorization: `Bearer ${tokens.accessToken}`, 'X-Enterprise-Id': tokens.orgId };
      if (language) headers['Accept-Language'] = language;
      const answer = await fetch(`${url}/api/v1/${path}`, {
        method,
        headers,
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await answer.text();
      return { status: answer.status, json: text ? JSON.parse(text) : null };
    },
    { url: stack.service.url, path, method, body, language },
  );
}
