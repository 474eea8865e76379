import { describe, expect, it } from 'vitest';
import type { VoucherRecord } from '../accountingApi';
import { selectedVoucherIds, voucherRows } from './voucherRows';

const voucher = (voucherId: string, entries: VoucherRecord['entries']): VoucherRecord => ({ voucherId, voucherType: '记', voucherNo: '001', entries });
const entry = (entryId: string | null, debitAmount: number | null = null) => ({ entryId, summary: '摘要', subjectName: '银行存款', debitAmount, creditAmount: null });

describe('voucher rows', () => {
  const rows = voucherRows([
    voucher('7', [entry('71', 100.5), entry('72'), entry(null)]),
    voucher('8', []),
    voucher('9', null),
  ]);

  it('makes one row per entry, and one row for a voucher without entries', () => {
    expect(rows.map((row) => [row.id, row.voucherId])).toEqual([
      ['7-71', '7'],
      ['7-72', '7'],
      ['7-2', '7'],
      ['8-0', '8'],
      ['9-0', '9'],
    ]);
  });

  it('reads amounts into cents and leaves missing cells empty', () => {
    expect(rows[0]).toMatchObject({ debitCents: 10050, creditCents: null, summary: '摘要' });
    expect(rows[3]).toMatchObject({ summary: null, subjectName: null, debitCents: null, creditCents: null });
  });

  it('acts only on selected vouchers of the page shown, each once', () => {
    expect(selectedVoucherIds(rows, new Set(['9', '2', '7']))).toEqual(['7', '9']);
  });
});
