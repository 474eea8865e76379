import { describe, expect, it } from 'vitest';
import { comparisonOf, comparisonRequest } from './comparison';
import type { StatementRequest } from './reportApi';

type Asked = Pick<StatementRequest, 'comparePeriod' | 'compareType'>;

describe('comparison of a statement', () => {
  it.each([
    ['', {}],
    ['203301', { comparePeriod: '203301' }],
    ['YEAR_TO_DATE', { compareType: 'YEAR_TO_DATE' }],
    ['YEAR_OPENING', { compareType: 'YEAR_OPENING' }],
  ] as [string, Asked][])('%j asks for %j and reads back as itself', (value, request) => {
    expect(comparisonRequest(value)).toEqual(request);
    expect(comparisonOf(request)).toBe(value);
  });
});
