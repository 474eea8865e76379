import { describe, expect, it } from 'vitest';
import { checkForm, emptyForm, formOf, utcToday } from './adjustmentForm';

const filled = { ...emptyForm(), skuCode: ' TH-LAMP-01 ', amount: '-120.5', effectiveDate: '2026-03-01' };

describe('the adjustment form', () => {
  it.each([
    { change: { skuCode: '   ' }, invalid: 'skuCode' },
    { change: { amount: '0' }, invalid: 'amount' },
    { change: { amount: '' }, invalid: 'amount' },
    { change: { amount: 'abc' }, invalid: 'amount' },
    { change: { amount: 'Infinity' }, invalid: 'amount' },
    { change: { effectiveDate: '' }, invalid: 'effectiveDate' },
    // The first failing field in the form's order is the one named.
    { change: { skuCode: '', amount: '0', effectiveDate: '' }, invalid: 'skuCode' },
  ])('refuses $change naming $invalid', ({ change, invalid }) => {
    expect(checkForm({ ...filled, ...change })).toEqual({ invalid });
  });

  it('sends a negative amount as a number, the SKU trimmed and blank optional fields left out', () => {
    expect(checkForm({ ...filled, currencyCode: ' ', reason: '' })).toEqual({
      body: { skuCode: 'TH-LAMP-01', adjustmentType: 'opening', amount: -120.5, effectiveDate: '2026-03-01' },
    });
  });

  it('proposes the UTC date, which east of UTC can be the previous local day', () => {
    expect(utcToday(new Date('2026-03-01T17:00:00Z'))).toBe('2026-03-01');
    expect(emptyForm(new Date('2026-02-28T23:30:00Z')).effectiveDate).toBe('2026-02-28');
  });

  it('edits a row of an unknown type as an opening one, its date cut to the day', () => {
    expect(formOf({ id: '7', skuCode: 'A', adjustmentType: 'other', amount: '3.00', effectiveDate: '2026-03-01T00:00:00' })).toMatchObject({
      id: '7',
      adjustmentType: 'opening',
      amount: '3.00',
      effectiveDate: '2026-03-01',
    });
  });
});
