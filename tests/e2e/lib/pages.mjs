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
