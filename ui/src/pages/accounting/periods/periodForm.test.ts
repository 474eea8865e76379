import { describe, expect, it } from 'vitest';
import { periodBody, periodLook, periodProblem, yearOf, type PeriodForm } from './periodForm';
import { periodListOf } from './periodsApi';

const filled: PeriodForm = { periodId: null, periodCode: ' 202401 ', periodName: ' 2024年1月 ', startDate: '2024-01-01', endDate: '2024-01-31' };

describe('period list answers', () => {
  const cards = [{ periodId: '1', periodCode: '202401', periodName: '2024年1月' }];
  it.each([
    { shape: 'a bare array', answer: cards, count: 1 },
    { shape: 'rows', answer: { rows: cards, total: 1 }, count: 1 },
    { shape: 'data', answer: { data: cards }, count: 1 },
    { shape: 'rows that are not a list', answer: { rows: 'x', data: null }, count: 0 },
    { shape: 'null', answer: null, count: 0 },
    { shape: 'a number', answer: 3, count: 0 },
  ])('$shape gives $count cards', ({ answer, count }) => {
    expect(periodListOf(answer)).toHaveLength(count);
  });
});

describe('period status', () => {
  it.each([
    { status: 1, chip: 'statusOpen', action: 'close' },
    { status: 2, chip: 'statusClosing', action: null },
    { status: 3, chip: 'statusClosed', action: 'reopen' },
    { status: 0, chip: 'statusOpen', action: null },
    { status: 9, chip: 'statusOpen', action: null },
    { status: undefined, chip: 'statusOpen', action: null },
  ])('status $status shows $chip and offers $action', ({ status, chip, action }) => {
    expect(periodLook(status)).toMatchObject({ chip, action });
  });
});

describe('saving a period', () => {
  it.each([
    { change: { periodCode: '   ' }, warning: 'periods.toast.codeRequired' },
    { change: { periodCode: '', periodName: '' }, warning: 'periods.toast.codeRequired' },
    { change: { periodName: ' ' }, warning: 'periods.toast.nameRequired' },
    { change: { startDate: '' }, warning: 'periods.toast.startRequired' },
    { change: { endDate: '' }, warning: 'periods.toast.endRequired' },
    { change: {}, warning: null },
  ])('$change warns $warning', ({ change, warning }) => {
    expect(periodProblem({ ...filled, ...change })).toBe(warning);
  });

  it('sends the code and name trimmed and the dates as typed', () => {
    expect(periodBody(filled)).toEqual({ periodId: null, periodCode: '202401', periodName: '2024年1月', startDate: '2024-01-01', endDate: '2024-01-31' });
  });
});

describe('year to initialise', () => {
  it.each([
    ['1999', null],
    ['2101', null],
    ['2024.5', null],
    ['', null],
    ['abc', null],
    ['2000', 2000],
    ['2100', 2100],
    ['2024', 2024],
  ])('"%s" reads as %s', (text, year) => {
    expect(yearOf(text)).toBe(year);
  });
});
