import { describe, expect, it } from 'vitest';
import { pickerKeys, pickerListOf } from './pickerQueries';

describe('picker answers and keys', () => {
  it.each([
    { answer: [{ id: 1 }], list: [{ id: 1 }] },
    { answer: { rows: 'no', data: [{ id: 2 }], items: [{ id: 3 }] }, list: [{ id: 2 }] },
    { answer: { items: [{ id: 3 }] }, list: [{ id: 3 }] },
    { answer: { total: 3 }, list: [] },
    { answer: null, list: [] },
  ])('$answer → $list', ({ answer, list }) => expect(pickerListOf(answer)).toEqual(list));

  it('leaves query entries without a value out of the key, so the same list is one cache entry', () => {
    expect(pickerKeys.list('org1', 'supply/warehouse/getlist', { warehouseType: 'self', q: '', x: null })).toEqual([
      'pickers',
      'org1',
      'supply/warehouse/getlist',
      { warehouseType: 'self' },
    ]);
  });
});
