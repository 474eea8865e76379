import type { DetailLedgerSearch, GeneralLedgerSearch, VoucherSearch } from './accountingApi';

/*
 * The query keys of the accounting area. Every key starts with the area and the organisation, so one
 * organisation's answers are never shown for another, and a change invalidates by prefix: saving a
 * voucher invalidates `vouchers(org)`, which covers every list page and every loaded voucher.
 */
export const accountingKeys = {
  all: (orgId: string) => ['accounting', orgId] as const,
  vouchers: (orgId: string) => [...accountingKeys.all(orgId), 'vouchers'] as const,
  /** One list page for one searched filter: another filter or page is another entry of the cache. */
  voucherList: (orgId: string, search: VoucherSearch) => [...accountingKeys.vouchers(orgId), 'list', search] as const,
  voucher: (orgId: string, voucherId: string) => [...accountingKeys.vouchers(orgId), 'detail', voucherId] as const,
  voucherSettings: (orgId: string) => [...accountingKeys.vouchers(orgId), 'settings'] as const,
  subjectCurrencies: (orgId: string) => [...accountingKeys.all(orgId), 'subjectCurrencies'] as const,
  proposedRate: (orgId: string, currency: string, date: string) => [...accountingKeys.all(orgId), 'proposedRate', currency, date] as const,
  voucherNeighbours: (orgId: string, voucherId: string) => [...accountingKeys.vouchers(orgId), 'neighbours', voucherId] as const,
  nextVoucherNumber: (orgId: string, voucherType: string, voucherDate: string) =>
    [...accountingKeys.vouchers(orgId), 'nextNumber', voucherType, voucherDate] as const,
  /** What the books show (ledgers, balances): posting a voucher changes all of it. */
  books: (orgId: string) => [...accountingKeys.all(orgId), 'books'] as const,
  generalLedger: (orgId: string, search: GeneralLedgerSearch) => [...accountingKeys.books(orgId), 'general', search] as const,
  detailLedger: (orgId: string, search: DetailLedgerSearch) => [...accountingKeys.books(orgId), 'detail', search] as const,
  /** One load of the subject balances for a searched filter. */
  subjectBalance: (orgId: string, filter: { subjectId: string | null; periodId: string | null }) =>
    [...accountingKeys.books(orgId), 'subjectBalance', filter] as const,
};

/** Mutation keys: one change of a kind at a time, and buttons of that kind disabled while it runs. */
export const accountingMutations = {
  voucherBatch: (orgId: string) => [...accountingKeys.vouchers(orgId), 'batch'] as const,
  voucherDelete: (orgId: string) => [...accountingKeys.vouchers(orgId), 'delete'] as const,
  voucherSave: (orgId: string) => [...accountingKeys.vouchers(orgId), 'save'] as const,
  voucherReverse: (orgId: string) => [...accountingKeys.vouchers(orgId), 'reverse'] as const,
  voucherSettings: (orgId: string) => [...accountingKeys.vouchers(orgId), 'saveSettings'] as const,
  ledgerExport: (orgId: string, ledger: 'general' | 'detail' | 'subjectBalance') => [...accountingKeys.books(orgId), 'export', ledger] as const,
};
