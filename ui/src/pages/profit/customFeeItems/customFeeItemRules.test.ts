import { describe, expect, it } from 'vitest';
import { createdText, filterByName, nameProblem } from './customFeeItemRules';

describe('custom fee item rules', () => {
  const rows = [
    { id: '1', name: 'Freight' },
    { id: '2', name: '海运空运分摊费' },
    { id: '3', name: 'Air freight' },
  ];

  it.each([
    { text: 'frei', ids: ['1', '3'] },
    { text: '  FREIGHT ', ids: ['1', '3'] },
    { text: '海运', ids: ['2'] },
    { text: '   ', ids: ['1', '2', '3'] },
    { text: 'x', ids: [] },
  ])('the filter "$text" keeps $ids', ({ text, ids }) => {
    expect(filterByName(rows, text).map((r) => r.id)).toEqual(ids);
  });

  it.each([
    { value: '2025-03-01T08:30:00.000Z', shown: '2025-03-01 08:30:00' },
    { value: '2025-03-01 08:30:00', shown: '2025-03-01 08:30:00' },
    { value: '', shown: '—' },
    { value: null, shown: '—' },
  ])('created $value reads $shown', ({ value, shown }) => {
    expect(createdText(value)).toBe(shown);
  });

  it.each([
    { name: '一二三四五六七八九十', problem: null },
    { name: '  一二三四五六七八九十  ', problem: null },
    { name: '一二三四五六七八九十一', problem: 'nameTooLong' },
    { name: '   ', problem: 'nameRequired' },
    { name: '', problem: 'nameRequired' },
  ])('the name "$name" gives $problem', ({ name, problem }) => {
    expect(nameProblem(name)).toBe(problem);
  });
});
