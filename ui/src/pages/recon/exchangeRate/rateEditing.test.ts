import { describe, expect, it } from 'vitest';
import { editorStart, localDay, planRateSave } from './rateEditing';

const noRecord = { id: '', symbol: '$', name: 'USD', price: '7.1', myprice: null, utctime: '2026-03-05 09:00:00' };
const withRecord = { ...noRecord, id: '12', myprice: '7.2' };

describe('planRateSave', () => {
  it.each([
    { typed: '0', why: 'zero' },
    { typed: '-1', why: 'negative' },
    { typed: '', why: 'nothing' },
    { typed: 'abc', why: 'not a number' },
  ])('refuses $why for a currency without its own rate', ({ typed }) => {
    expect(planRateSave(noRecord, typed, '2026-03-05')).toEqual({ kind: 'invalid' });
  });

  it('saves 7.1 as both amounts, without an id, for a currency without its own rate', () => {
    expect(planRateSave(noRecord, ' 7.1 ', '2026-03-05')).toEqual({
      kind: 'set',
      value: 7.1,
      body: { symbol: '$', name: 'USD', utctime: '2026-03-05 09:00:00', byday: '2026-03-05', price: 7.1, myprice: 7.1 },
    });
  });

  it.each(['', '0', '-3'])('clears an own rate when "%s" is confirmed', (typed) => {
    const plan = planRateSave(withRecord, typed, '2026-03-05');
    expect(plan).toMatchObject({ kind: 'clear', body: { id: '12', name: 'USD', price: 0, myprice: 0, byday: '2026-03-05' } });
  });

  it('updates an own rate with its id', () => {
    expect(planRateSave(withRecord, '7.25', '2026-03-05')).toMatchObject({ kind: 'set', value: 7.25, body: { id: '12', price: 7.25, myprice: 7.25 } });
  });

  it('refuses text that is no number even when the currency has a record', () => {
    expect(planRateSave(withRecord, 'x', '2026-03-05')).toEqual({ kind: 'invalid' });
  });
});

describe('editorStart', () => {
  it('starts with the own rate when set, else the official one', () => {
    expect(editorStart(withRecord)).toBe('7.2');
    expect(editorStart(noRecord)).toBe('7.1');
    expect(editorStart({ name: 'CAD' })).toBe('');
  });
});

describe('localDay', () => {
  it('writes the local calendar day', () => {
    expect(localDay(new Date(2026, 0, 5, 23, 59))).toBe('2026-01-05');
  });
});
