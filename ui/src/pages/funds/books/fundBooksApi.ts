import { api } from '@/core/api/api';

/*
 * Where each fund and payment-platform account's money is in the books, and each account's
 * journal against its subject at a month's end. Amounts are numeric texts; a foreign subject is
 * compared in its own currency.
 */

const BASE = 'finance/erp/fund-books';

export type MoneyAccountKind = 'fund' | 'platform';

export interface SubjectRef {
  id: string;
  code: string;
  name: string;
}

export interface MoneySubject extends SubjectRef {
  currency: string;
}

export interface AccountLink {
  kind: MoneyAccountKind;
  id: string;
  name: string;
  accountNo: string;
  currency: string;
  subject: SubjectRef | null;
  /** The subject the service proposes from the names, among those no other account holds. */
  proposed: SubjectRef | null;
}

export interface FundBookLinks {
  accounts: AccountLink[];
  moneySubjects: MoneySubject[];
}

export interface LinkChange {
  kind: MoneyAccountKind;
  id: string;
  subjectId: string | null;
}

export interface UnbookedDocument {
  kind: 'payment' | 'receipt' | 'journal' | 'platform';
  ref: string;
  number: string;
  day: string;
  direction: 'in' | 'out';
  amount: string;
}

export interface FundCheckRow {
  accountId: string;
  accountName: string;
  currency: string;
  journalBalance: string;
  subject: SubjectRef | null;
  subjectBalance: string | null;
  subjectOriginalBalance: string | null;
  unpostedMovement: string | null;
  difference: string | null;
  agrees: boolean;
  unbookedCount: number;
  unbooked: UnbookedDocument[];
}

export interface FundCheck {
  month: string;
  end: string;
  accounts: FundCheckRow[];
  disagreeing: number;
  unbooked: number;
}

/** When money documents reach the books: each as it happens, or the month's together before closing. */
export type VoucherTiming = 'document' | 'monthEnd';

export interface FundBookSettings {
  voucherTiming: VoucherTiming;
}

/** What generating a month's vouchers did; refused names the documents the books turned down, and why. */
export interface MonthVouchers {
  month: string;
  drafted: number;
  replaced: number;
  kept: number;
  unbookable: number;
  refused: string[];
}

export const fundBooksApi = {
  links: () => api.get<FundBookLinks>(`${BASE}/links`),
  saveLinks: (accounts: LinkChange[]) => api.post<FundBookLinks>(`${BASE}/links`, { accounts }),
  check: (month: string) => api.get<FundCheck>(`${BASE}/check`, { month }),
  settings: () => api.get<FundBookSettings>(`${BASE}/settings`),
  saveSettings: (settings: FundBookSettings) => api.post<FundBookSettings>(`${BASE}/settings`, settings),
  generate: (month: string) => api.post<MonthVouchers>(`${BASE}/generate`, { month }),
};
