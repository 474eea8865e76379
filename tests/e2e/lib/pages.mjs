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
