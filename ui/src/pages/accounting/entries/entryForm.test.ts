import { describe, expect, it } from 'vitest';
import { entryBody, entryFormOf, entryProblem, newEntryForm, withAuxiliaryType } from './entryForm';

describe('entry form', () => {
  it.each([
    { change: { voucherId: '  ', entryNo: '1' }, problem: 'entries.validateNeedVoucherId' },
    { change: { voucherId: '12', entryNo: ' ' }, problem: 'entries.validateNeedEntryNo' },
    { change: { voucherId: '12', entryNo: '1' }, problem: null },
  ])('$change has the problem $problem', ({ change, problem }) => expect(entryProblem({ ...newEntryForm(), ...change })).toBe(problem));

  it.each([
    { debit: '', credit: '', want: { debitAmount: 0, creditAmount: 0 } },
    { debit: '12.30', credit: '', want: { debitAmount: 12.3, creditAmount: 0 } },
    { debit: '', credit: ' 7 ', want: { debitAmount: 0, creditAmount: 7 } },
    { debit: 'abc', credit: '', want: { debitAmount: 'abc', creditAmount: 0 } },
  ])('amounts $debit / $credit are sent as $want', ({ debit, credit, want }) =>
    expect(entryBody({ ...newEntryForm(), voucherId: '12', entryNo: '3', debitAmount: debit, creditAmount: credit })).toMatchObject({
      ...want,
      voucherId: '12',
      entryNo: 3,
    }));

  it('leaves an empty date out and sends a typed one', () => {
    expect('createdTime' in entryBody({ ...newEntryForm(), voucherId: '1', entryNo: '1' })).toBe(false);
    expect(entryBody({ ...newEntryForm(), voucherId: '1', entryNo: '1', createdTime: '2031-01-05' }).createdTime).toBe('2031-01-05');
  });

  it('fills the form from a detail as text, missing values empty', () => {
    expect(entryFormOf({ entryId: '7', voucherId: '12', entryNo: 2, debitAmount: 12.5, creditAmount: 0, createdTime: '2031-01-05T08:00:00.000Z', subjectId: null, auxiliaryType: 4, auxiliaryId: null })).toEqual({
      entryId: '7', voucherId: '12', entryNo: '2', debitAmount: '12.5', creditAmount: '0', summary: '', createdTime: '2031-01-05',
      subjectId: null, auxiliaryType: '4', auxiliaryId: null,
    });
  });

  it('another auxiliary type empties the item; the same type keeps it', () => {
    const tagged = { ...newEntryForm(), auxiliaryType: '4', auxiliaryId: '41' };
    expect(withAuxiliaryType(tagged, '5')).toMatchObject({ auxiliaryType: '5', auxiliaryId: null });
    expect(withAuxiliaryType(tagged, null)).toMatchObject({ auxiliaryType: null, auxiliaryId: null });
    expect(withAuxiliaryType(tagged, '4').auxiliaryId).toBe('41');
  });
});
