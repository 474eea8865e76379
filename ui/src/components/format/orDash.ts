import { EMPTY_VALUE } from './formatAmount';

/** A text or number as it is, or "—" where the service left it out, blank or of another kind. */
export function orDash(value: unknown): string {
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : EMPTY_VALUE;
  return typeof value === 'string' && value.trim() ? value : EMPTY_VALUE;
}
