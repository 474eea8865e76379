import { describe, expect, it } from 'vitest';
import { balancingChange, summaryTyped, swappedSides } from './lineKeys';
import { lineProblems } from './lineProblems';
import { blankLine, type EditorLine } from './voucherLines';

const line = (fields: Partial<EditorLine> = {}): EditorLine => ({ ...blankLine(), ...fields });

describe('keys in the lines', () => {
  it.each([
    { name: 'debit gap filled on a debit cell', lines: [line({ creditAmount: '300' }), line({ debitAmount: '120.50' }), line()], at: 2, side: 'debitAmount' as const, change: { debitAmount: '179.50', creditAmount: '' } },
    { name: 'credit gap filled on a credit cell', lines: [line({ debitAmount: '1,000' }), line()], at: 1, side: 'creditAmount' as const, change: { creditAmount: '1,000.00', debitAmount: '' } },
    { name: 'the line’s own amounts are left out', lines: [line({ debitAmount: '50' }), line({ creditAmount: '20', debitAmount: '7' })], at: 1, side: 'creditAmount' as const, change: { creditAmount: '50.00', debitAmount: '' } },
    { name: 'a gap on the other side goes there', lines: [line({ debitAmount: '80' }), line()], at: 1, side: 'debitAmount' as const, change: { debitAmount: '', creditAmount: '80.00' } },
    { name: 'a balanced voucher changes nothing', lines: [line({ debitAmount: '5' }), line({ creditAmount: '5' }), line()], at: 2, side: 'debitAmount' as const, change: null },
  ])('"=": $name', ({ lines, at, side, change }) => expect(balancingChange(lines, at, side)).toEqual(change));

  it('Space moves the amount to the other side', () => {
    expect(swappedSides(line({ debitAmount: '1,200.00' }))).toEqual({ debitAmount: '', creditAmount: '1,200.00' });
  });

  it.each([
    { typed: '//', at: 1, summary: '收到货款' },
    { typed: ' // ', at: 1, summary: '收到货款' },
    { typed: '//', at: 0, summary: '//' },
    { typed: '/', at: 1, summary: '/' },
    { typed: '运费//', at: 1, summary: '运费//' },
  ])('"$typed" on line $at becomes "$summary"', ({ typed, at, summary }) => {
    expect(summaryTyped([line({ summary: '收到货款' }), line()], at, typed)).toBe(summary);
  });
});

describe('line problems', () => {
  it.each([
    { name: 'a complete line', fields: { subjectId: '3', debitAmount: '1,234.50' }, problems: [] },
    { name: 'typed subject text that names none', fields: { subjectQuery: '1122' }, problems: ['create.problem.subjectUnresolved'] },
    { name: 'an emptied subject cell', fields: { subjectQuery: '' }, problems: [] },
    { name: 'a third decimal', fields: { debitAmount: '50.005' }, problems: ['create.problem.amountTooPrecise'] },
    { name: 'text that is no amount', fields: { creditAmount: '1e3' }, problems: ['create.problem.amountInvalid'] },
    { name: 'both sides', fields: { debitAmount: '5', creditAmount: '5' }, problems: ['create.problem.bothSides'] },
  ])('$name', ({ fields, problems }) => expect(lineProblems(line(fields))).toEqual(problems));
});
