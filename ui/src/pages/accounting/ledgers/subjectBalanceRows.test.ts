import { describe, expect, it } from 'vitest';
import type { AmountType, SubjectRecord } from '../accountingApi';
import { balanceColumns, balanceRows, balanceTotals, choosePeriod, chooseSubjects, originalBalanceColumns } from './subjectBalanceRows';

describe('period of a load', () => {
  const periods = [
    { periodId: 1, periodCode: '202401' },
    { periodId: 2, periodCode: '202412' },
    { periodId: 3, periodCode: '202406', isCurrent: 1 },
  ];
  it.each([
    { name: 'the chosen one, its id given as text', list: periods, chosen: '2', code: '202412' },
    { name: 'the current one when none is chosen', list: periods, chosen: null, code: '202406' },
    { name: 'the current one when the chosen is not in the list', list: periods, chosen: '99', code: '202406' },
    { name: 'the greatest code without a current one', list: periods.slice(0, 2), chosen: null, code: '202412' },
    { name: 'none from an empty list', list: [], chosen: null, code: undefined },
  ])('$name', ({ list, chosen, code }) => expect(choosePeriod(list, chosen)?.periodCode).toBe(code));
});

describe('subjects of a load', () => {
  const chart: SubjectRecord[] = [
    { subjectId: 1, subjectCode: '1001', status: 1 },
    { subjectId: 2, subjectCode: '1002' },
    { subjectId: 3, subjectCode: '1003', status: 0 },
    { subjectId: 4, subjectCode: '', status: 1 },
  ];
  it.each([
    { name: 'enabled or unmarked ones when none is chosen', chosen: null, codes: ['1001', '1002'] },
    { name: 'a disabled one chosen explicitly', chosen: '3', codes: ['1003'] },
    { name: 'never one without a code', chosen: '4', codes: [] },
  ])('$name', ({ chosen, codes }) => expect(chooseSubjects(chart, chosen).map((s) => s.subjectCode)).toEqual(codes));
});

const amounts = (begin: Record<string, unknown>, debit: Record<string, unknown> = {}, credit: Record<string, unknown> = {}, end: Record<string, unknown> = {}) =>
  ({ BEGIN_BALANCE: begin, DEBIT_TOTAL: debit, CREDIT_TOTAL: credit, END_BALANCE: end }) satisfies Record<AmountType, Record<string, unknown>>;

describe('rows', () => {
  it('puts a balance, positive, on the side it is on, and reads missing or odd amounts as 0', () => {
    const rows = balanceRows(
      [
        { subjectId: 1, subjectCode: '2202', subjectName: '应付账款', direction: 2 },
        { subjectId: 2, subjectCode: '1002', direction: null },
        { subjectId: 3, subjectCode: '6601', direction: 1 },
        { subjectId: 4, subjectCode: '2221', subjectName: '应交税费', direction: 2 },
      ],
      '202401',
      amounts({ 2202: 500, 1002: -120.5, 6601: 'n/a', 2221: 10 }, { 1002: '0.1' }, {}, { 2221: -646 }),
    );
    expect(rows.map(balanceColumns)).toEqual([
      { beginDebit: 0, beginCredit: 50000, debitTotal: 0, creditTotal: 0, endDebit: 0, endCredit: 0 },
      // A debit subject overdrawn reads as a credit; a tax payable paid beyond what is owed, as a debit.
      { beginDebit: 0, beginCredit: 12050, debitTotal: 10, creditTotal: 0, endDebit: 0, endCredit: 0 },
      { beginDebit: 0, beginCredit: 0, debitTotal: 0, creditTotal: 0, endDebit: 0, endCredit: 0 },
      { beginDebit: 0, beginCredit: 1000, debitTotal: 0, creditTotal: 0, endDebit: 64600, endCredit: 0 },
    ]);
    expect(rows[1]).toMatchObject({ subjectName: '', period: '202401', direction: 1 });
  });

  it('carries the dollars of a subject kept in USD beside its yuan, each on its own side; a yuan subject has none', () => {
    const usd = { currency: 'USD', cents: 0 };
    const rows = balanceRows(
      [
        { subjectId: 1, subjectCode: '100203', direction: 1 },
        { subjectId: 2, subjectCode: '6001', direction: 2 },
      ],
      '203306',
      amounts({ 100203: 7250 }, {}, { 100203: 250 }, { 100203: 7000, 6001: 9 }),
      {
        BEGIN_BALANCE: { 100203: { ...usd, cents: 1000_00 } },
        DEBIT_TOTAL: { 100203: usd },
        CREDIT_TOTAL: { 100203: usd },
        END_BALANCE: { 100203: { ...usd, cents: 1000_00 } },
      },
    );
    expect(rows[0].original).toEqual({ currency: 'USD', beginBalance: 1000_00, debitTotal: 0, creditTotal: 0, endBalance: 1000_00 });
    expect(originalBalanceColumns(rows[0])).toEqual({ beginDebit: 1000_00, beginCredit: 0, debitTotal: 0, creditTotal: 0, endDebit: 1000_00, endCredit: 0 });
    expect(balanceColumns(rows[0])).toMatchObject({ creditTotal: 250_00, endDebit: 7000_00 });
    expect(rows[1].original).toBeUndefined();
    expect(originalBalanceColumns(rows[1])).toBeNull();
  });
});

describe('totals bar', () => {
  // A bank account with two children and a top-level capital subject: 1,000.00 in, 300.00 out.
  const chart: SubjectRecord[] = [
    { subjectId: 1, subjectCode: '1002', parentCode: '0', direction: 1 },
    { subjectId: 2, subjectCode: '100201', parentCode: '1002', direction: 1 },
    { subjectId: 3, subjectCode: '100202', parentCode: '1002', direction: 1 },
    { subjectId: 4, subjectCode: '4001', parentCode: '0', direction: 2 },
  ];
  const end = { 1002: 700, 100201: 500, 100202: 200, 4001: 700 };
  const debit = { 1002: 1000, 100201: 800, 100202: 200 };
  const credit = { 1002: 300, 100201: 300, 4001: 700 };

  it('sums each amount once: parents hold their children, so only the rows without a shown ancestor count', () => {
    const rows = balanceRows(chart, '203201', amounts({}, debit, credit, end));
    expect(balanceTotals(rows, chart)).toEqual({ beginDebit: 0, beginCredit: 0, debitTotal: 100000, creditTotal: 100000, endDebit: 70000, endCredit: 70000 });
  });

  it('sums a child alone when it is the row shown', () => {
    const rows = balanceRows(chart.slice(1, 2), '203201', amounts({}, debit, credit, end));
    expect(balanceTotals(rows, chart)).toMatchObject({ debitTotal: 80000, creditTotal: 30000, endDebit: 50000 });
  });

  it('skips a grandchild under a shown grandparent through a parent that is not shown', () => {
    const deep: SubjectRecord[] = [
      { subjectCode: '1002', parentCode: '0' },
      { subjectCode: '100201', parentCode: '1002', status: 0 },
      { subjectCode: '10020101', parentCode: '100201' },
    ];
    const rows = balanceRows([deep[0], deep[2]], '203201', amounts({}, {}, {}, { 1002: 50, 10020101: 50 }));
    expect(balanceTotals(rows, deep).endDebit).toBe(5000);
  });

  it('survives a chart whose parents run in a circle', () => {
    const loop: SubjectRecord[] = [
      { subjectCode: 'A', parentCode: 'B' },
      { subjectCode: 'B', parentCode: 'A' },
    ];
    const rows = balanceRows(loop, '203201', amounts({}, {}, {}, { A: 1, B: 2 }));
    expect(balanceTotals(rows, loop).endDebit).toBe(0);
  });
});
