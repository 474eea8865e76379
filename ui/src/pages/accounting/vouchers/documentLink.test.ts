import { describe, expect, it } from 'vitest';
import type { VoucherSource } from '../accountingApi';
import { documentLink, documentOpeningOf } from './documentLink';

describe('documentLink', () => {
  it.each<[string, VoucherSource | null, ReturnType<typeof documentLink>]>([
    ['a settlement opens the settlement tab searching its id', { kind: 'settlement', ref: 'S-RSV-1' }, { path: '/settlement/center', state: { settlementTab: { search: 'S-RSV-1' } } }],
    ['a payment opens the payment forms on its number', { kind: 'payment', ref: 'QK20261120049' }, { path: '/funds/payment', state: { document: { kind: 'payment', ref: 'QK20261120049' } } }],
    ['a receipt opens the receipts on its number', { kind: 'receipt', ref: 'SK202612140001', accountId: null }, { path: '/funds/receipt', state: { document: { kind: 'receipt', ref: 'SK202612140001' } } }],
    [
      'a journal entry opens its account at its day',
      { kind: 'journal', ref: '77', accountId: '3', day: '2026-12-14' },
      { path: '/funds/journal', state: { document: { kind: 'journal', ref: '77', accountId: '3', day: '2026-12-14' } } },
    ],
    ['a platform payout opens the platform records', { kind: 'platform', ref: '9' }, { path: '/funds/payment-platform', state: { document: { kind: 'platform', ref: '9' } } }],
    ['a voucher made by hand has no document', null, null],
    ['an unknown kind opens nothing', { kind: 'invoice' as VoucherSource['kind'], ref: '1' }, null],
    ['nor does an empty reference', { kind: 'payment', ref: '' }, null],
  ])('%s', (_, source, expected) => {
    expect(documentLink(source)).toEqual(expected);
  });

  it('lets a page read back only an opening of its own kind', () => {
    const state = documentLink({ kind: 'journal', ref: '77', accountId: '3', day: '2026-12-14' })?.state;
    expect(documentOpeningOf(state, 'journal')).toEqual({ kind: 'journal', ref: '77', accountId: '3', day: '2026-12-14' });
    expect(documentOpeningOf(state, 'receipt')).toBeUndefined();
    expect(documentOpeningOf({ document: { kind: 'journal', ref: '77', day: '14.12.2026' } }, 'journal')).toEqual({ kind: 'journal', ref: '77' });
    expect(documentOpeningOf(undefined, 'journal')).toBeUndefined();
  });
});
