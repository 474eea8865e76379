import { readItem, removeItem, writeItem } from '@/core/auth/browserStorage';
import { DEVICE_KEY_STORAGE_KEY } from './deviceKey';

export const LOGIN_HISTORY_STORAGE_KEY = 'tovrel_login_history';
export const MAX_HISTORY_RECORDS = 10;

export interface LoginRecord {
  company: string;
  username: string;
}

export interface LoginHistory {
  /** Most recent first, one per company. */
  records: LoginRecord[];
  /** Encrypted passwords by `passwordKey(company, username)`. */
  savedPasswords: Record<string, string>;
}

export const EMPTY_HISTORY: LoginHistory = { records: [], savedPasswords: {} };

/**
 * The storage key of a saved password: company, "::", user name. A company name may itself contain
 * "::", which would make "A::B" + "u" and "A" + "B::u" the same key and let removing company "A" wipe
 * the passwords of company "A::B". So ":" and "%" in the company part are percent-escaped: the first
 * "::" is then always the separator, and names without those characters keep the plain form.
 */
export function passwordKey(company: string, username: string): string {
  return `${company.replace(/[%:]/g, (c) => (c === '%' ? '%25' : '%3A'))}::${username}`;
}

function isRecord(value: unknown): value is LoginRecord {
  const candidate = value as LoginRecord;
  return typeof value === 'object' && value !== null && typeof candidate.company === 'string' && typeof candidate.username === 'string';
}

/** Reads the stored history; anything missing or malformed reads as empty rather than failing. */
export function readLoginHistory(): LoginHistory {
  const text = readItem('local', LOGIN_HISTORY_STORAGE_KEY);
  if (!text) return EMPTY_HISTORY;
  try {
    const parsed = JSON.parse(text) as Partial<LoginHistory> | null;
    const records = Array.isArray(parsed?.records) ? parsed.records.filter(isRecord) : [];
    const savedPasswords: Record<string, string> = {};
    if (parsed?.savedPasswords && typeof parsed.savedPasswords === 'object') {
      for (const [key, value] of Object.entries(parsed.savedPasswords)) if (typeof value === 'string') savedPasswords[key] = value;
    }
    return { records, savedPasswords };
  } catch {
    return EMPTY_HISTORY;
  }
}

export function writeLoginHistory(history: LoginHistory): void {
  writeItem('local', LOGIN_HISTORY_STORAGE_KEY, JSON.stringify(history));
}

/** The history after a successful sign-in: this company first with this user, at most ten companies. */
export function withRecord(history: LoginHistory, company: string, username: string): LoginHistory {
  const records = [{ company, username }, ...history.records.filter((record) => record.company !== company)];
  return { ...history, records: records.slice(0, MAX_HISTORY_RECORDS) };
}

/** The history without a company: its record and the saved passwords of every one of its users. */
export function withoutCompany(history: LoginHistory, company: string): LoginHistory {
  const prefix = passwordKey(company, '');
  const savedPasswords = Object.fromEntries(Object.entries(history.savedPasswords).filter(([key]) => !key.startsWith(prefix)));
  return { records: history.records.filter((record) => record.company !== company), savedPasswords };
}

export function recordedUsername(history: LoginHistory, company: string): string | undefined {
  return history.records.find((record) => record.company === company)?.username;
}

export function recordLogin(company: string, username: string): void {
  if (!company.trim() || !username.trim()) return;
  writeLoginHistory(withRecord(readLoginHistory(), company, username));
}

export function removeCompanyFromHistory(company: string): void {
  writeLoginHistory(withoutCompany(readLoginHistory(), company));
}

/** Forgets every company on this device, and the key, so no saved password can be read any more. */
export function clearLoginHistory(): void {
  removeItem('local', LOGIN_HISTORY_STORAGE_KEY);
  removeItem('session', DEVICE_KEY_STORAGE_KEY);
}
