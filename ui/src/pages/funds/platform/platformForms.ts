import type { PlatformAccount, PlatformAccountBody, PlatformChoice, PlatformRecordBody } from '../fundsApi';

/*
 * The two dialogs of the payment-platform page as plain data: their starting forms, the checks
 * before a save, and the bodies sent. Optional fields that are empty are left out of a body.
 */

export const PLATFORMS = ['worldfirst', 'lianlian', 'pingpong', 'payoneer', 'other'] as const;
export type Platform = (typeof PLATFORMS)[number];

export interface AccountForm {
  platform: string;
  accountName: string;
  accountNo: string;
  currency: string;
  /** As typed. */
  balance: string;
  status: string;
  remark: string;
}

export interface RecordForm {
  accountId: string;
  recordNo: string;
  /** As typed. */
  amount: string;
  /** "YYYY-MM-DD". */
  postedAt: string;
  reconcileStatus: string;
  remark: string;
}

/** Only the first 100 rows of each list are shown; there is no pager. */
export const SHOWN_ROWS = 100;

export const newAccountForm = (): AccountForm => ({
  platform: 'worldfirst',
  accountName: '',
  accountNo: '',
  currency: 'USD',
  balance: '0',
  status: 'active',
  remark: '',
});

/** An edited account's form; its status is carried along unchanged, since the dialog does not edit it. */
export const accountFormOf = (account: PlatformAccount): AccountForm => ({
  platform: account.platform || 'worldfirst',
  accountName: account.accountName ?? '',
  accountNo: account.accountNo ?? '',
  currency: account.currency ?? '',
  balance: account.balance === null || account.balance === undefined ? '0' : String(account.balance),
  status: account.status || 'active',
  remark: account.remark ?? '',
});

/** A typed number; empty or unreadable text is 0. */
export function typedNumber(text: string): number {
  const trimmed = text.trim();
  const value = Number(trimmed);
  return trimmed === '' || !Number.isFinite(value) ? 0 : value;
}

const present = <K extends string>(key: K, value: string): Partial<Record<K, string>> =>
  (value.trim() ? { [key]: value.trim() } : {}) as Partial<Record<K, string>>;

/** The field whose label the error toast shows, or null when the form can be saved. */
export const accountProblem = (form: AccountForm): 'accountName' | null => (form.accountName.trim() ? null : 'accountName');

export function accountBody(form: AccountForm, editingId?: string): PlatformAccountBody {
  return {
    ...(editingId ? { id: editingId } : {}),
    platform: form.platform,
    accountName: form.accountName.trim(),
    ...present('accountNo', form.accountNo),
    ...present('currency', form.currency),
    balance: typedNumber(form.balance),
    ...present('status', form.status),
    ...present('remark', form.remark),
  };
}

/**
 * Today's date on this computer's calendar. The posting date defaults to it: the UTC date would be
 * yesterday's in the Americas each evening and tomorrow's in Asia each early morning.
 */
export function localToday(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

export const newRecordForm = (accounts: PlatformChoice[], today: string = localToday()): RecordForm => ({
  accountId: accounts[0]?.id ?? '',
  recordNo: '',
  amount: '',
  postedAt: today,
  reconcileStatus: 'unmatched',
  remark: '',
});

export const recordProblem = (form: RecordForm, accounts: PlatformChoice[]): 'accountId' | null =>
  form.accountId && accounts.some((a) => a.id === form.accountId) ? null : 'accountId';

/** A record is in its account's currency; USD when the account does not say. */
export function recordBody(form: RecordForm, accounts: PlatformChoice[]): PlatformRecordBody {
  const account = accounts.find((a) => a.id === form.accountId);
  return {
    accountId: form.accountId,
    ...present('recordNo', form.recordNo),
    amount: typedNumber(form.amount),
    currency: account?.currency?.trim() || 'USD',
    ...present('postedAt', form.postedAt),
    reconcileStatus: form.reconcileStatus,
    ...present('remark', form.remark),
  };
}
