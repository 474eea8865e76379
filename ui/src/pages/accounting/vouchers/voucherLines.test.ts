import { afterAll, describe, expect, it } from 'vitest';
import { blankLine, linesFromVoucher, periodOfDate, withCommonSummary, type EditorLine } from './voucherLines';

// Set before any date is built: west of Greenwich is where reading a date as UTC shows the day before.
const zone = process.env.TZ;
process.env.TZ = 'America/Los_Angeles';
afterAll(() => {
  process.env.TZ = zone;
});

const entry = (n: number, extra: object = {}) => ({ entryId: `e${n}`, entryNo: n, summary: `第${n}行`, subjectId: 10 + n, subjectName: '银行存款', debitAmount: n, creditAmount: 0, ...extra });

describe('lines of a stored voucher', () => {
  it.each([
    { entries: 6, lines: 6 },
    { entries: 2, lines: 4 },
    { entries: 0, lines: 4 },
  ])('$entries entries open as $lines lines', ({ entries, lines }) => {
    expect(linesFromVoucher(Array.from({ length: entries }, (_, i) => entry(i + 1)))).toHaveLength(lines);
  });

  it('turns stored values into typed text: ids and amounts as text, missing or zero as empty', () => {
    const [first, second] = linesFromVoucher([entry(1, { debitAmount: 1234.5 }), { entryId: 9, summary: null, subjectId: null, debitAmount: null, creditAmount: '0.1' }]);
    expect(first).toMatchObject({ entryId: 'e1', summary: '第1行', subjectId: '11', debitAmount: '1,234.50', creditAmount: '' });
    expect(second).toMatchObject({ entryId: '9', summary: '', subjectId: null, debitAmount: '', creditAmount: '0.10' });
  });
});

describe('common summary', () => {
  const withSummaries = (...summaries: string[]): EditorLine[] => summaries.map((summary) => ({ ...blankLine(), summary }));

  it('goes into the first line without a summary', () => {
    expect(withCommonSummary(withSummaries('收货款', '付运费', ' ', ''), '支付租金').map((l) => l.summary)).toEqual(['收货款', '付运费', '支付租金', '']);
  });

  it('changes nothing when every line has one', () => {
    expect(withCommonSummary(withSummaries('收货款'), '支付租金').map((l) => l.summary)).toEqual(['收货款']);
  });
});

describe('period of a voucher date', () => {
  it.each([
    { date: '2024-03-01', period: { year: 2024, period: 3 } },
    { date: '2024-03-05', period: { year: 2024, period: 3 } },
    { date: '2024-12-31', period: { year: 2024, period: 12 } },
    { date: '2024-02-29', period: { year: 2024, period: 2 } },
    { date: '2023-02-29', period: null },
    { date: '2024-13-01', period: null },
    { date: '', period: null },
    { date: '2024/03/01', period: null },
  ])('$date', ({ date, period }) => expect(periodOfDate(date)).toEqual(period));
});
