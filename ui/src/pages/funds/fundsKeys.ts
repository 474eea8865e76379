import type { JournalFilter } from './fundsApi';

/*
 * The query keys of the funds area, each starting with the area and the organisation. A posting or a
 * reversal invalidates `journal(org)` (every day list and day) and `accounts(org)` (balances).
 */
export const fundsKeys = {
  all: (orgId: string) => ['funds', orgId] as const,
  journal: (orgId: string) => [...fundsKeys.all(orgId), 'journal'] as const,
  journalPage: (orgId: string, filter: JournalFilter, page: number) => [...fundsKeys.journal(orgId), 'list', filter, page] as const,
  journalDay: (orgId: string, day: string, filter: JournalFilter, page: number) => [...fundsKeys.journal(orgId), 'day', day, filter, page] as const,
  projects: (orgId: string) => [...fundsKeys.all(orgId), 'projects'] as const,
  accounts: (orgId: string) => [...fundsKeys.all(orgId), 'accounts'] as const,
  /** The payment-platform page's accounts, records and summary, read and reloaded as one. */
  platforms: (orgId: string) => [...fundsKeys.all(orgId), 'platforms'] as const,
  /** Payment forms: their lists, details and the pool; any action on a form reloads them all. */
  paymentForms: (orgId: string) => [...fundsKeys.all(orgId), 'paymentForms'] as const,
  paymentMethods: (orgId: string) => [...fundsKeys.all(orgId), 'paymentMethods'] as const,
  /** Receipts: their lists and details; confirming one also moves the journal and the balances. */
  receipts: (orgId: string) => [...fundsKeys.all(orgId), 'receipts'] as const,
};

export const fundsMutations = {
  posting: (orgId: string) => [...fundsKeys.journal(orgId), 'post'] as const,
  reversal: (orgId: string) => [...fundsKeys.journal(orgId), 'reverse'] as const,
  export: (orgId: string) => [...fundsKeys.journal(orgId), 'export'] as const,
  platformAccount: (orgId: string) => [...fundsKeys.platforms(orgId), 'account'] as const,
  platformRecord: (orgId: string) => [...fundsKeys.platforms(orgId), 'record'] as const,
  paymentForm: (orgId: string) => [...fundsKeys.paymentForms(orgId), 'change'] as const,
  receipt: (orgId: string) => [...fundsKeys.receipts(orgId), 'change'] as const,
};
