import { typedAmount } from '@/core/money/money';

/*
 * What the two ledgers' dialogs share: today's date as they start with it, how a typed number is
 * sent, and how optional fields are left out of a body.
 */

/** A date field's starting text: the first ten characters of what the service sent ("YYYY-MM-DD"). */
export const dayText = (value: string | null | undefined): string => (value ? value.slice(0, 10) : '');

/** An amount of either dialog as sent: empty is 0; undefined (refused) when it is no amount or below 0. */
export const sentAmount = (text: string): number | undefined => typedAmount(text, { negative: 'refused' });

/** { key: trimmed value } when the value is not blank, else nothing. */
export const present = <K extends string>(key: K, value: string): Partial<Record<K, string>> =>
  (value.trim() ? { [key]: value.trim() } : {}) as Partial<Record<K, string>>;

/** A stored amount as the form's text. */
export const amountText = (value: number | string | null | undefined, fallback = ''): string =>
  value === null || value === undefined || value === '' ? fallback : String(value);
