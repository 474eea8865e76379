import { describe, expect, it } from 'vitest';
import { connectedAmount, dsoText, marginText } from './overviewText';

describe('dashboard figures as text', () => {
  it.each([
    { margin: 0.1234, text: '12.34%' },
    { margin: 0.00575, text: '0.58%' },
    { margin: -0.05, text: '-5.00%' },
    { margin: 0, text: '0.00%' },
    { margin: undefined, text: '—' },
  ])('writes the margin $margin as $text', ({ margin, text }) => expect(marginText(margin)).toBe(text));

  it.each([
    { dso: 12.345, text: '12.3 天' },
    { dso: 45, text: '45.0 天' },
    { dso: 0, text: '—' },
    { dso: undefined, text: '—' },
  ])('writes the DSO $dso as $text', ({ dso, text }) => expect(dsoText(dso)).toBe(text));

  it.each([
    { cents: 150050, text: '€1,500.50' },
    { cents: -5, text: '(€0.05)' },
    { cents: 0, text: '待接入' },
    { cents: undefined, text: '待接入' },
  ])('writes a figure still being connected ($cents cents) as $text', ({ cents, text }) => expect(connectedAmount(cents, 'EUR')).toBe(text));
});
