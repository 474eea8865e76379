import { formatDate } from '@/components/format/formatDate';

/*
 * What the two ledgers' dialogs share: today's date as they start with it, how a typed number is
 * sent, and how optional fields are left out of a body.
 */

/**
 * Today on this computer's calendar. A new record starts on it: the UTC date would be yesterday's in
 * the Americas each evening and tomorrow's in Asia each early morning.
 */
export const localToday = (now: Date = new Date()): string => formatDate(now);

/** A date field's starting text: the first ten characters of what the service sent ("YYYY-MM-DD"). */
export const dayText = (value: string | null | undefined): string => (value ? value.slice(0, 10) : '');

/** A typed number as sent; empty or unreadable text is 0. */
export function typedNumber(text: string): number {
  const trimmed = text.trim();
  const value = Number(trimmed);
  return trimmed === '' || !Number.isFinite(value) ? 0 : value;
}

/** The amount check of both dialogs: empty is 0 and allowed; otherwise a finite number, not below 0. */
export function amountProblem(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed === '') return false;
  const value = Number(trimmed);
  return !Number.isFinite(value) || value < 0;
}

/** { key: trimmed value } when the value is not blank, else nothing. */
export const present = <K extends string>(key: K, value: string): Partial<Record<K, string>> =>
  (value.trim() ? { [key]: value.trim() } : {}) as Partial<Record<K, string>>;

/** A stored amount as the form's text. */
export const amountText = (value: number | string | null | undefined, fallback = ''): string =>
  value === null || value === undefined || value === '' ? fallback : String(value);
