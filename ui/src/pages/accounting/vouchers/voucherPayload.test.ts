import { describe, expect, it } from 'vitest';
import { checkForDraft, checkForSave, voucherPayload } from './voucherPayload';
import { blankLine, newHeader, type EditorLine } from './voucherLines';

const line = (fields: Partial<EditorLine> = {}): EditorLine => ({ ...blankLine(), ...fields });
const header = { ...newHeader('2024-03-05'), voucherNo: '007' };

describe('voucher payload', () => {
  it('drops fully blank lines and numbers the kept ones 1, 2, 3 without gaps', () => {
    const lines = [
      line(),
      line({ summary: '收货款', subjectId: '11', debitAmount: '100' }),
      line({ summary: '   ' }),
      line({ subjectId: '22' }),
      line({ debitAmount: '0', creditAmount: '0.00' }),
      line({ summary: '仅摘要' }),
    ];
    const payload = voucherPayload(header, lines, 1);
    expect(payload.entries).toEqual([
      { entryNo: 1, summary: '收货款', subjectId: '11', debitAmount: 100, creditAmount: 0, auxiliaryType: null, auxiliaryId: null },
      { entryNo: 2, summary: '', subjectId: '22', debitAmount: 0, creditAmount: 0, auxiliaryType: null, auxiliaryId: null },
      { entryNo: 3, summary: '仅摘要', subjectId: null, debitAmount: 0, creditAmount: 0, auxiliaryType: null, auxiliaryId: null },
    ]);
  });

  it('sends totals and amounts as their cents, never a float sum', () => {
    const lines = [line({ debitAmount: '0.1' }), line({ debitAmount: '0.2' }), line({ creditAmount: '0.30' })];
    expect(voucherPayload(header, lines, 0)).toMatchObject({ voucherStatus: 0, totalAmount: 0.3, debitTotal: 0.3, creditTotal: 0.3 });
  });

  it('keeps stored entry ids and the fields the editor does not show, and never sends display names', () => {
    const stored = { ...header, voucherId: '41', attachmentCount: 3, originalDocNo: 'PO-9', remark: '月末' };
    const payload = voucherPayload(stored, [line({ entryId: '900', subjectId: '11', subjectName: '银行存款', debitAmount: '5', auxiliaryType: '9', auxiliaryId: '31' })], 1);
    expect(payload).toMatchObject({ voucherId: '41', attachmentCount: 3, originalDocNo: 'PO-9', remark: '月末' });
    // The stored tag goes back with the line: a line the editor sent without it would lose it.
    expect(payload.entries[0]).toEqual({ entryId: '900', entryNo: 1, summary: '', subjectId: '11', debitAmount: 5, creditAmount: 0, auxiliaryType: '9', auxiliaryId: '31' });
  });

  it('sends an amount with a third decimal as typed, for the service to refuse, rather than rounded', () => {
    const payload = voucherPayload(header, [line({ debitAmount: '50.005' }), line({ creditAmount: '0.004' })], 1);
    expect(payload.entries.map((entry) => [entry.debitAmount, entry.creditAmount])).toEqual([
      [50.005, 0],
      [0, 0.004],
    ]);
  });
});

describe('save checks', () => {
  const filled = [line({ summary: '收货款', debitAmount: '10' }), line({ summary: '收货款', creditAmount: '10' })];
  it.each([
    { name: 'only blank lines', at: header, lines: [line(), line()], refusal: 'create.validateNeedEntry' },
    { name: 'no entries comes before no number', at: { ...header, voucherNo: ' ' }, lines: [line()], refusal: 'create.validateNeedEntry' },
    { name: 'a blank number', at: { ...header, voucherNo: '  ' }, lines: filled, refusal: 'create.validateNeedVoucherNo' },
    { name: 'no date', at: { ...header, voucherDate: '' }, lines: filled, refusal: 'create.validateNeedVoucherDate' },
    { name: 'summaries with zero amounts', at: header, lines: [line({ summary: '收货款', debitAmount: '0' })], refusal: 'create.validateNeedTotalAmount' },
    { name: 'an unbalanced voucher is the service’s to judge', at: header, lines: [line({ debitAmount: '10' })], refusal: null },
    { name: 'a complete voucher', at: header, lines: filled, refusal: null },
  ])('$name → $refusal', ({ at, lines, refusal }) => expect(checkForSave(voucherPayload(at, lines, 1))).toBe(refusal));

  it.each([
    { voucherNo: '', refusal: 'create.validateNeedVoucherNo' },
    { voucherNo: ' \t', refusal: 'create.validateNeedVoucherNo' },
    { voucherNo: '001', refusal: null },
  ])('a draft numbered "$voucherNo" → $refusal, lines or not', ({ voucherNo, refusal }) => expect(checkForDraft({ ...header, voucherNo })).toBe(refusal));
});
