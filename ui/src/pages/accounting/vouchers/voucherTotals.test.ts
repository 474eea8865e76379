import { describe, expect, it } from 'vitest';
import { blankLine, type EditorLine } from './voucherLines';
import { autoBalanceLine, voucherTotals } from './voucherTotals';

const line = (debitAmount = '', creditAmount = ''): EditorLine => ({ ...blankLine(), debitAmount, creditAmount });

describe('voucher totals', () => {
  it.each([
    { name: 'tenths that binary floats cannot hold', lines: [line('0.1'), line('0.2'), line('', '0.3')], debit: 30, credit: 30, balanced: true },
    { name: 'debit over credit', lines: [line('200'), line('', '150')], debit: 20000, credit: 15000, balanced: false },
    { name: 'credit over debit', lines: [line('100'), line('', '130')], debit: 10000, credit: 13000, balanced: false },
    { name: 'blank, unreadable and zero texts count nothing', lines: [line(), line('abc', '0'), line('', '  ')], debit: 0, credit: 0, balanced: true },
    // A third decimal counts rounded, so the chip agrees with the service, which keeps whole cents.
    { name: 'a third decimal, rounded half away from zero', lines: [line('100.00'), line('50.005'), line('', '150.00')], debit: 15001, credit: 15000, balanced: false },
    { name: 'a cent apart', lines: [line('0.01'), line('', '0.02')], debit: 1, credit: 2, balanced: false },
  ])('$name', ({ lines, debit, credit, balanced }) => {
    const totals = voucherTotals(lines);
    expect(totals).toEqual({ debitCents: debit, creditCents: credit, differenceCents: debit - credit, balanced });
  });
});

describe('auto balance', () => {
  it.each([
    { name: 'debit 200 against credit 150 puts 50 on the credit side', lines: [line('200'), line('', '150')], debitAmount: '', creditAmount: '50.00' },
    { name: 'debit 100 against credit 130 puts 30 on the debit side', lines: [line('100'), line('', '130')], debitAmount: '30.00', creditAmount: '' },
    { name: 'the gap of 0.1 + 0.2 against 0.31 is exactly one cent', lines: [line('0.1'), line('0.2'), line('', '0.31')], debitAmount: '0.01', creditAmount: '' },
    { name: 'a rounded line closes to the cent', lines: [line('10.005'), line('', '10')], debitAmount: '', creditAmount: '0.01' },
  ])('$name', ({ lines, debitAmount, creditAmount }) => {
    const made = autoBalanceLine(voucherTotals(lines), '自动平衡');
    expect(made).toMatchObject({ summary: '自动平衡', subjectId: null, debitAmount, creditAmount });
    expect(voucherTotals([...lines, made!]).balanced).toBe(true);
  });

  it('adds nothing to a voucher that balances', () => {
    expect(autoBalanceLine(voucherTotals([line('12.30'), line('', '12.3')]), '自动平衡')).toBeNull();
  });
});
