import { describe, expect, it } from 'vitest';
import { centsText, fieldText, formatCents, numberOf, parseAmount, readCents, sumCents, typedAmount, typedCents, type AmountReading } from './money';

describe('parseAmount', () => {
  it.each<{ typed: string; read: AmountReading; refuseNegative?: boolean }>([
    { typed: '12.30', read: { kind: 'ok', cents: 1230 } },
    { typed: '100', read: { kind: 'ok', cents: 10000 } },
    { typed: ' 1,234.5 ', read: { kind: 'ok', cents: 123450 } },
    { typed: '.5', read: { kind: 'ok', cents: 50 } },
    { typed: '-12', read: { kind: 'ok', cents: -1200 } },
    { typed: '-0', read: { kind: 'ok', cents: 0 }, refuseNegative: true },
    { typed: '0.10', read: { kind: 'ok', cents: 10 } },
    { typed: '1.500', read: { kind: 'ok', cents: 150 } },
    { typed: '9999999999999.99', read: { kind: 'ok', cents: 999_999_999_999_999 } },
    { typed: '', read: { kind: 'empty' } },
    { typed: '   ', read: { kind: 'empty' } },
    { typed: '50.005', read: { kind: 'tooPrecise', cents: 5001 } },
    { typed: '-0.125', read: { kind: 'tooPrecise', cents: -13 } },
    { typed: '0.001', read: { kind: 'tooPrecise', cents: 0 } },
    { typed: '-1', read: { kind: 'negative' }, refuseNegative: true },
    // What a number field or Number() would take, and a bookkeeper never means.
    { typed: '1e3', read: { kind: 'invalid' } },
    { typed: '0x10', read: { kind: 'invalid' } },
    { typed: 'Infinity', read: { kind: 'invalid' } },
    { typed: 'abc', read: { kind: 'invalid' } },
    { typed: '12.', read: { kind: 'invalid' } },
    { typed: '1,23', read: { kind: 'invalid' } },
    { typed: '1.2.3', read: { kind: 'invalid' } },
    { typed: '-', read: { kind: 'invalid' } },
    { typed: '+5', read: { kind: 'invalid' } },
    { typed: '(5)', read: { kind: 'invalid' } },
    { typed: '10000000000000', read: { kind: 'invalid' } },
  ])('"$typed" reads as $read.kind', ({ typed, read, refuseNegative }) => {
    expect(parseAmount(typed, { negative: refuseNegative ? 'refused' : 'allowed' })).toEqual(read);
  });

  it.each([
    { typed: '', counted: 0, sent: 0 },
    { typed: '12.5', counted: 1250, sent: 12.5 },
    { typed: '0.015', counted: 2, sent: undefined },
    { typed: '1e3', counted: 0, sent: undefined },
  ])('"$typed" counts $counted cents in a total and is sent as $sent', ({ typed, counted, sent }) => {
    expect(typedCents(typed)).toBe(counted);
    expect(typedAmount(typed)).toBe(sent);
  });
});

describe('amounts from the service', () => {
  it.each([
    { value: 12.25, cents: 1225, exact: true },
    { value: '(1,200.50)', cents: -120050, exact: true },
    { value: '0.125', cents: 13, exact: false },
    { value: '-0.001', cents: 0, exact: false },
  ])('reads $value as $cents cents', ({ value, cents, exact }) => expect(readCents(value)).toEqual({ cents, exact }));

  it.each([null, undefined, '', 'abc', {}])('reads %s as no amount', (value) => expect(readCents(value)).toBeUndefined());

  it.each([
    { value: '1,234.50', number: 1234.5 },
    { value: -12.5, number: -12.5 },
    { value: ' (80) ', number: -80 },
    { value: '3', number: 3 },
    { value: 'n/a', number: 0 },
    { value: '', number: 0 },
    { value: null, number: 0 },
    { value: undefined, number: 0 },
    { value: Number.NaN, number: 0 },
    { value: Number.POSITIVE_INFINITY, number: 0 },
    { value: { total: 5 }, number: 0 },
  ])('reads the figure $value as the number $number', ({ value, number }) => expect(numberOf(value)).toBe(number));

  it.each([
    { values: ['0.10', '0.20', 0.3], cents: 60 },
    { values: ['1,200.50', 'abc', null, undefined, '99.999'], cents: 130050 },
    { values: [], cents: 0 },
    { values: ['-5', '2.5'], cents: -250 },
  ])('sums $values to $cents cents', ({ values, cents }) => expect(sumCents(values)).toBe(cents));
});

describe('writing cents', () => {
  it.each([
    { cents: 123450, plain: '1234.50', field: '1,234.50', table: '1,234.50' },
    { cents: -5, plain: '-0.05', field: '-0.05', table: '(0.05)' },
    { cents: 0, plain: '0.00', field: '0.00', table: '0.00' },
    { cents: 123456789, plain: '1234567.89', field: '1,234,567.89', table: '1,234,567.89' },
    { cents: -100, plain: '-1.00', field: '-1.00', table: '(1.00)' },
  ])('$cents cents', ({ cents, plain, field, table }) => {
    expect(centsText(cents)).toBe(plain);
    expect(fieldText(cents)).toBe(field);
    expect(formatCents(cents)).toBe(table);
    expect(parseAmount(field)).toEqual({ kind: 'ok', cents });
  });

  it('shows no amount as a dash', () => expect(formatCents(null)).toBe('—'));
});
