import { describe, expect, it } from 'vitest';
import { loadInitials, matchSubjects, resolveSubject, subjectOptions, type SubjectEntry } from './subjectOptions';

const chart: SubjectEntry[] = [
  { id: 1, subjectCode: '1121', name: '应收票据', isLeaf: 1 },
  { id: 2, subjectCode: '1122', name: '应收账款', isLeaf: 0 },
  { id: 3, subjectCode: '112201', name: '亚马逊平台应收', parentCode: '1122', isLeaf: 1 },
  { id: 4, subjectCode: '112202', name: '独立站应收', parentCode: '1122', isLeaf: 1 },
  { id: 5, subjectCode: '1002', name: '银行存款', isLeaf: 0 },
  { id: 6, subjectCode: '100201', name: '工商银行', parentCode: '1002', isLeaf: 1 },
  { id: 7, subjectCode: '100202', name: '旧账户', parentCode: '1002', isLeaf: 1, status: 0 },
];

describe('subject options', async () => {
  const initialsOf = await loadInitials();
  const options = subjectOptions(chart, initialsOf);

  it('offers enabled leaves only, each with its whole path', () => {
    expect(options.map((option) => option.label)).toEqual([
      '100201 银行存款—工商银行',
      '1121 应收票据',
      '112201 应收账款—亚马逊平台应收',
      '112202 应收账款—独立站应收',
    ]);
  });

  it.each([
    { query: '1122', codes: ['112201', '112202'] },
    { query: '112201', codes: ['112201'] },
    { query: '应收账款', codes: ['112201', '112202'] },
    { query: '亚马逊', codes: ['112201'] },
    { query: 'yszk', codes: ['112201', '112202'] },
    { query: 'YMX', codes: ['112201'] },
    { query: 'yhck', codes: ['100201'] },
    { query: 'gsyh', codes: ['100201'] },
    { query: '应收', codes: ['1121', '112201', '112202'] },
    { query: '旧账户', codes: [] },
  ])('"$query" finds $codes', ({ query, codes }) => expect(matchSubjects(options, query).map((option) => option.code)).toEqual(codes));

  it.each([
    { text: '112201', code: '112201' },
    { text: '112201 应收账款—亚马逊平台应收', code: '112201' },
    { text: '亚马逊', code: '112201' },
    // A parent names several leaves, and a disabled or unknown subject none: nothing is guessed.
    { text: '1122', code: null },
    { text: '100202', code: null },
    { text: '9999', code: null },
    { text: '  ', code: null },
  ])('"$text" resolves to $code', ({ text, code }) => expect(resolveSubject(options, text)?.code ?? null).toBe(code));

  it('searches by name alone while the pinyin dictionary is still loading', () => {
    const plain = subjectOptions(chart);
    expect(matchSubjects(plain, '亚马逊').map((option) => option.code)).toEqual(['112201']);
    expect(matchSubjects(plain, 'ymx')).toEqual([]);
  });
});
