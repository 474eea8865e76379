import { describe, expect, it } from 'vitest';
import { voucherOpeningOf } from '../accountingRoutes';
import { INITIAL_DETAIL_FILTER, INITIAL_GENERAL_FILTER, detailExportFilter, detailSearch, generalExportFilter, generalSearch } from './ledgerFilters';
import {
  DETAIL_LEDGER_ROUTE,
  GENERAL_LEDGER_ROUTE,
  detailLedgerOpening,
  detailStateOf,
  generalFilterOfSearch,
  generalStateOf,
  statementLedgerPath,
  voucherOpening,
} from './ledgerRoutes';

const generalOnPage3 = { ...INITIAL_GENERAL_FILTER, pageNum: 3, period: '2032' };

describe('from a general-ledger row to the detail ledger', () => {
  it('opens that subject in that period on page 1, with the way back to the general ledger as left', () => {
    const opening = detailLedgerOpening({ subjectId: 42, period: '203203', subjectName: '银行存款' }, generalOnPage3);
    expect(opening).toEqual({
      filter: { ...INITIAL_DETAIL_FILTER, subjectId: '42', period: '203203' },
      back: { path: GENERAL_LEDGER_ROUTE, state: { filter: generalOnPage3 } },
    });
    // The detail ledger asks for exactly that subject and period.
    expect(detailSearch(detailStateOf(opening)!.filter)).toEqual({ pageNum: 1, pageSize: 10, subjectId: '42', period: '203203' });
    // And going back gives the general ledger its filter and page.
    expect(generalStateOf(opening!.back!.state)).toEqual(generalOnPage3);
  });

  it.each([
    { name: 'no subject', row: { period: '203203' } },
    { name: 'no period', row: { subjectId: '42' } },
    { name: 'an empty period', row: { subjectId: '42', period: ' ' } },
  ])('offers nothing for a row with $name', ({ row }) => expect(detailLedgerOpening(row, INITIAL_GENERAL_FILTER)).toBeUndefined());
});

describe('from a statement line to the general ledger', () => {
  it('opens a tab on the line\'s subjects and period, which asks and exports exactly those', () => {
    const path = statementLedgerPath(['1001', ' 1002 ', '1012'], '203302');
    expect(path?.startsWith(`${GENERAL_LEDGER_ROUTE}?`)).toBe(true);
    const filter = generalFilterOfSearch(path!.slice(path!.indexOf('?')));
    expect(filter).toEqual({ ...INITIAL_GENERAL_FILTER, subjectCodes: ['1001', '1002', '1012'], period: '203302' });
    expect(generalSearch(filter!)).toEqual({ pageNum: 1, pageSize: 10, subjectCodes: ['1001', '1002', '1012'], period: '203302' });
    expect(generalExportFilter(filter!)).toEqual({ subjectCodes: ['1001', '1002', '1012'], period: '203302' });
  });

  it.each([
    { name: 'no subjects', codes: [], period: '203302' },
    { name: 'blank subjects', codes: [' '], period: '203302' },
    { name: 'no subjects at all', codes: null, period: '203302' },
    { name: 'no period', codes: ['1001'], period: '' },
  ])('offers nothing for a line with $name', ({ codes, period }) => expect(statementLedgerPath(codes, period)).toBeUndefined());

  it('leaves a plain general-ledger address and an ordinary filter asking for every subject', () => {
    expect(generalFilterOfSearch('')).toBeUndefined();
    expect(generalFilterOfSearch('?period=203302')).toBeUndefined();
    expect(generalSearch(INITIAL_GENERAL_FILTER)).toEqual({ pageNum: 1, pageSize: 10 });
    // A carried filter whose subject list is not a list of codes asks for every subject.
    expect(generalStateOf({ filter: { ...generalOnPage3, subjectCodes: '1001' } })?.subjectCodes).toEqual([]);
  });
});

describe('from a detail-ledger row to its voucher', () => {
  const detail = { filter: { ...INITIAL_DETAIL_FILTER, subjectId: '42', period: '203203', pageNum: 2 }, back: { path: GENERAL_LEDGER_ROUTE, state: { filter: generalOnPage3 } } };

  it('opens the voucher read-only, and the way back restores the detail ledger with its own way back', () => {
    const target = voucherOpening({ voucherId: 9, detailId: '31' }, detail);
    expect(target?.path).toBe('/accounting/vouchers/create?voucherId=9');
    const opening = voucherOpeningOf(target!.state);
    expect(opening.readOnly).toBe(true);
    expect(opening.returnTo?.path).toBe(DETAIL_LEDGER_ROUTE);
    expect(detailStateOf(opening.returnTo!.state)).toEqual(detail);
  });

  it('offers nothing for a row without a voucher', () => expect(voucherOpening({ detailId: '31' }, detail)).toBeUndefined());

  it('an ordinary opening of the editor is neither read-only nor returns elsewhere', () => {
    expect(voucherOpeningOf({ listFilter: {} })).toEqual({ readOnly: false, returnTo: undefined });
    expect(voucherOpeningOf(null)).toEqual({});
    expect(voucherOpeningOf({ readOnly: 'yes', returnTo: { path: 'https://elsewhere' } })).toEqual({ readOnly: false, returnTo: undefined });
  });
});

it('the detail export carries subject, period, number and summary, never the days', () => {
  const filter = { ...INITIAL_DETAIL_FILTER, subjectId: '42', period: '203203', voucherDate: '2032-03-15', createdTime: '2032-03-16', voucherNo: ' 7 ', summary: '' };
  expect(detailExportFilter(filter)).toEqual({ subjectId: '42', period: '203203', voucherNo: '7' });
});
