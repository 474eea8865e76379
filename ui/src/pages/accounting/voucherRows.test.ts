import { describe, expect, it } from 'vitest';
import { allVouchersSelected, selectedVoucherIds, toggleAllVouchers, toggleVoucher, voucherRows } from './voucherRows';
import type { VoucherRecord } from './voucherTypes';

const voucher = (voucherId: string, entries: VoucherRecord['entries']): VoucherRecord => ({ voucherId, voucherType: '记', voucherNo: '001', entries });
const entry = (entryId: string | null, debitAmount: number | null = null) => ({ entryId, summary: '摘要', subjectName: '银行存款', debitAmount, creditAmount: null });

describe('voucher rows', () => {
  const rows = voucherRows([
    voucher('7', [entry('71', 100.5), entry('72'), entry(null)]),
    voucher('8', []),
    voucher('9', null),
  ]);

  it('makes one row per entry, the voucher spanning them, and one row for a voucher without entries', () => {
    expect(rows.map((row) => [row.id, row.voucherRowCount, row.isFirstOfVoucher])).toEqual([
      ['7-71', 3, true],
      ['7-72', 3, false],
      ['7-2', 3, false],
      ['8-0', 1, true],
      ['9-0', 1, true],
    ]);
  });

  it('reads amounts into cents and leaves missing cells empty', () => {
    expect(rows[0]).toMatchObject({ debitCents: 10050, creditCents: null, summary: '摘要' });
    expect(rows[3]).toMatchObject({ summary: null, subjectName: null, debitCents: null, creditCents: null });
  });

  it('selects vouchers through their first rows, and acts only on vouchers of the page shown', () => {
    let selection = toggleVoucher(rows[0], new Set(['2-20']));
    selection = toggleVoucher(rows[3], selection);
    expect(selectedVoucherIds(rows, selection)).toEqual(['7', '8']);
    expect(allVouchersSelected(rows, selection)).toBe(false);

    selection = toggleAllVouchers(rows, selection);
    expect(allVouchersSelected(rows, selection)).toBe(true);
    expect(selectedVoucherIds(rows, selection)).toEqual(['7', '8', '9']);
    expect(toggleAllVouchers(rows, selection).size).toBe(0);
  });
});
