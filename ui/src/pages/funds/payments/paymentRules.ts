export { sumAmounts } from '@/components/format/sumAmounts';

/** The status chip of a form: its text key (under the page's prefix) and colour; null for an unknown status. */
export type ChipTone = 'warning' | 'primary' | 'success' | 'danger';
const CHIPS: Record<number, { key: string; tone: ChipTone }> = {
  0: { key: 'status.pendingAudit', tone: 'warning' },
  1: { key: 'status.auditedPendingPay', tone: 'primary' },
  2: { key: 'status.completed', tone: 'success' },
  3: { key: 'status.rejected', tone: 'danger' },
};
export const statusChip = (status: unknown) => (typeof status === 'number' ? (CHIPS[status] ?? null) : null);

/**
 * The current step of the four (submit, review, pay, done): 1 without a status, status + 1 while it
 * is 0 or 1, status + 2 from 2 on, so a completed or rejected request shows every step done.
 */
export function currentStep(status: unknown): number {
  if (typeof status !== 'number') return 1;
  return status <= 1 ? status + 1 : status + 2;
}

/** The key a pool group expands by: its supplier, or one shared key for every group without one. */
export const poolGroupKey = (supplierId: unknown) => (typeof supplierId === 'string' && supplierId !== '' ? `s:${supplierId}` : 'unassigned');

/** The account a method's list preselects: the one marked default, else none. */
export const defaultAccountOf = (accounts: { id: string; isdefault?: boolean }[]) => accounts.find((a) => a.isdefault === true)?.id ?? '';
