import { describe, expect, it } from 'vitest';
import { rateMicros, yuanCentsOf } from './foreignAmount';

describe('yuanCentsOf', () => {
  it.each([
    { original: '15.79', rate: '7.0891', cents: 11194 },
    { original: '1,234.56', rate: '7.1234', cents: 879426 },
    { original: '0.01', rate: '0.5', cents: 1 },
    { original: '-0.01', rate: '0.5', cents: -1 },
    { original: '100', rate: '7.1', cents: 71000 },
    { original: '12345678.90', rate: '150.123456', cents: 185337598313 },
  ])('$original × $rate is $cents cents', ({ original, rate, cents }) => expect(yuanCentsOf(original, rate)).toBe(cents));

  it.each([
    { original: '15.795', rate: '7' },
    { original: '', rate: '7' },
    { original: '15', rate: '' },
    { original: '15', rate: '0' },
    { original: '15', rate: '7.1234567' },
    { original: '15', rate: '-7' },
  ])('gives nothing for $original × $rate', ({ original, rate }) => expect(yuanCentsOf(original, rate)).toBeUndefined());
});

it('reads rates as exact millionths', () => {
  expect(rateMicros('7.0891')).toBe(7_089_100n);
  expect(rateMicros('150')).toBe(150_000_000n);
});
