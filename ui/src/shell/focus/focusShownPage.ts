/**
 * Puts the focus on the shown tab's page: its heading, or the panel itself before the page has drawn
 * one, so a keyboard user who lost their place (a closed dialog, a page that replaced the one they were
 * on) starts again at the top of what they see rather than at the start of the document.
 */
export function focusShownPage(): boolean {
  const panel = document.querySelector<HTMLElement>('[role="tabpanel"]:not([inert])');
  if (!panel) return false;
  const target = panel.querySelector<HTMLElement>('h1') ?? panel;
  if (!target.hasAttribute('tabindex')) target.setAttribute('tabindex', '-1');
  target.focus({ preventScroll: true });
  return target === panel.querySelector('h1');
}

/** True when nothing holds the focus any more: the focused element was removed or focus fell to the body. */
export function focusIsLost(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body || !active.isConnected;
}
