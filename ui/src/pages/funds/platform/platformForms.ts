import { todayIso } from '@/components/dateField/dateText';
import { typedAmount } from '@/core/money/money';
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

const present = <K extends string>(key: K, value: string): Partial<Record<K, string>> =>
  (value.trim() ? { [key]: value.trim() } : {}) as Partial<Record<K, string>>;

/** The field whose label the error toast shows, or null when the form can be saved. */
export function accountProblem(form: AccountForm): 'accountName' | 'balance' | null {
  if (!form.accountName.trim()) return 'accountName';
  return typedAmount(form.balance) === undefined ? 'balance' : null;
}

export function accountBody(form: AccountForm, editingId?: string): PlatformAccountBody {
  return {
    ...(editingId ? { id: editingId } : {}),
    platform: form.platform,
    accountName: form.accountName.trim(),
    ...present('accountNo', form.accountNo),
    ...present('currency', form.currency),
    balance: typedAmount(form.balance) ?? 0,
    ...present('status', form.status),
    ...present('remark', form.remark),
  };
}

export const newRecordForm = (accounts: PlatformChoice[], today: string = todayIso()): RecordForm => ({
  accountId: accounts[0]?.id ?? '',
  recordNo: '',
  amount: '',
  postedAt: today,
  reconcileStatus: 'unmatched',
  remark: '',
});

export function recordProblem(form: RecordForm, accounts: PlatformChoice[]): 'accountId' | 'amount' | null {
  if (!form.accountId || !accounts.some((a) => a.id === form.accountId)) return 'accountId';
  return typedAmount(form.amount) === undefined ? 'amount' : null;
}

/** A record is in its account's currency; USD when the account does not say. */
export function recordBody(form: RecordForm, accounts: PlatformChoice[]): PlatformRecordBody {
  const account = accounts.find((a) => a.id === form.accountId);
  return {
    accountId: form.accountId,
    ...present('recordNo', form.recordNo),
    amount: typedAmount(form.amount) ?? 0,
    currency: account?.currency?.trim() || 'USD',
    ...present('postedAt', form.postedAt),
    reconcileStatus: form.reconcileStatus,
    ...present('remark', form.remark),
  };
}
