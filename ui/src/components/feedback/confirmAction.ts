/**
 * Destructive or irreversible actions (cancel, void, delete, bulk approve) ask first with the system's
 * own confirmation dialog; nothing may be sent when this returns false.
 */
export function confirmAction(question: string): boolean {
  return typeof window !== 'undefined' && window.confirm(question);
}
