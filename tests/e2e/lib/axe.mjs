import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const axeSource = readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/**
 * Buttons whose name is set as it is although they show something else beside it: the upgrade prompt
 * (its version) and the notification bell (its unread count). Every other button must be named by
 * what it shows.
 */
const NAMED_AS_SET = ['[data-testid="upgrade-prompt"]', 'button:has(> [data-testid="notification-badge"])'];

/**
 * The page's critical and serious accessibility findings (axe-core, WCAG rules), as short lines:
 * rule id, impact and the first elements that break it.
 */
export async function seriousFindings(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: await axeSource });
  const violations = await page.evaluate(async (namedAsSet) => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    const setAside = (rule, node) =>
      rule === 'label-content-name-mismatch' && namedAsSet.some((selector) => document.querySelector(node.target.join(' '))?.matches(selector));
    return result.violations
      .filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => ({ ...v, nodes: v.nodes.filter((node) => !setAside(v.id, node)) }))
      .filter((v) => v.nodes.length > 0)
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(' | ')}`);
  }, NAMED_AS_SET);
  return violations;
}

/** Fails the test with every critical or serious finding on the page as it is shown now. */
export async function assertAccessible(page, where) {
  assert.deepEqual(await seriousFindings(page), [], `accessibility findings on ${where}`);
}
