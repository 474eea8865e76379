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

/** What one paying account holds and would hold after a payment. */
export interface Overdraft {
  id: string;
  name: string;
  balance: number;
  after: number;
}

/**
 * The accounts a payment would take below zero. Each line is paid from `chosen` when the payer
 * picked an account, else from its own `payacc`; sums run in cents so texts such as "0.10" add exactly.
 */
export function overdrawnAccounts(
  lines: { payacc?: string | null; payprice?: number | string | null }[],
  chosen: string,
  accounts: { id: string; name: string; balance?: number | string | null }[],
): Overdraft[] {
  const cents = (value: unknown) => {
    const read = typeof value === 'number' ? value : Number(String(value ?? '').replace(/,/g, ''));
    return Number.isFinite(read) ? Math.round(read * 100) : 0;
  };
  const out = new Map<string, number>();
  for (const line of lines) {
    const id = chosen || line.payacc || '';
    if (id) out.set(id, (out.get(id) ?? 0) + cents(line.payprice));
  }
  const result: Overdraft[] = [];
  for (const [id, paid] of out) {
    const account = accounts.find((a) => a.id === id);
    if (!account) continue;
    const balance = cents(account.balance);
    if (balance - paid < 0) result.push({ id, name: account.name, balance: balance / 100, after: (balance - paid) / 100 });
  }
  return result;
}
