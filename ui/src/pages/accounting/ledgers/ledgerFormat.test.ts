import { describe, expect, it } from 'vitest';
import { balanceSideOf, voucherNoText, withRowIds } from './ledgerFormat';

describe('balance side of a direction', () => {
  it.each([
    { direction: '借', side: 'debit' },
    { direction: 'debit', side: 'debit' },
    { direction: '1', side: 'debit' },
    { direction: 1, side: 'debit' },
    { direction: '贷', side: 'credit' },
    { direction: 'credit', side: 'credit' },
    { direction: '2', side: 'credit' },
    { direction: 2, side: 'credit' },
    // Only the three debit texts are debit: the comparison is on the text as sent.
    { direction: 'Debit', side: 'credit' },
    { direction: '平', side: 'credit' },
    { direction: '', side: null },
    { direction: '  ', side: null },
    { direction: null, side: null },
    { direction: undefined, side: null },
  ])('$direction reads as $side', ({ direction, side }) => expect(balanceSideOf(direction)).toBe(side));
});

describe('voucher number text', () => {
  it.each([
    { word: '收', no: '12', text: '收-12' },
    { word: '记', no: '001', text: '记-001' },
    { word: '', no: '12', text: '12' },
    { word: null, no: 12, text: '12' },
    { word: '记', no: null, text: '—' },
    { word: null, no: '', text: '—' },
  ])('$word and $no show as $text', ({ word, no, text }) => expect(voucherNoText(word, no)).toBe(text));
});

it('keys a row without its own id by its position on the page', () => {
  const rows = withRowIds([{ ledgerId: '7-203201' }, { ledgerId: null }, { ledgerId: '' }], (row) => row.ledgerId);
  expect(rows.map((row) => row.id)).toEqual(['7-203201', '#1', '#2']);
});
