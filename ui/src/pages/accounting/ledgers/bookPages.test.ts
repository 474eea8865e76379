import { describe, expect, it } from 'vitest';
import type { BookRow, BookRowKind } from './bookApi';
import { paginateBook, type PrintedLine } from './bookPages';

const row = (rowKind: BookRowKind, debitCents: number, creditCents: number, balanceCents: number, summary: string = rowKind): BookRow => ({
  rowKind,
  period: '203201',
  voucherDate: '2032-01-31',
  summary,
  debitCents,
  creditCents,
  balanceCents,
  balanceSide: balanceCents === 0 ? '平' : '借',
});

// January: three entries, its totals; February: one entry and its totals.
const book: BookRow[] = [
  row('OPENING', 0, 0, 1000),
  row('ENTRY', 100, 0, 1100, 'e1'),
  row('ENTRY', 0, 30, 1070, 'e2'),
  row('ENTRY', 50, 0, 1120, 'e3'),
  row('MONTH_TOTAL', 150, 30, 1120),
  row('YEAR_TOTAL', 150, 30, 1120),
  row('ENTRY', 7, 0, 1127, 'e4'),
  row('MONTH_TOTAL', 7, 0, 1127),
  row('YEAR_TOTAL', 157, 30, 1127),
];

const label = (line: PrintedLine) => (line.kind === 'row' ? line.row.summary : `${line.kind} ${line.debitCents}/${line.creditCents} ${line.balanceCents}`);

describe('paginateBook', () => {
  it('closes each page with 过次页 and opens the next with 承前页, carrying the month so far', () => {
    const pages = paginateBook(book, 4).map((page) => page.map(label));
    expect(pages).toEqual([
      ['OPENING', 'e1', 'e2', 'carriedOut 100/30 1070'],
      ['carriedIn 100/30 1070', 'e3', 'MONTH_TOTAL', 'carriedOut 0/0 1120'],
      ['carriedIn 0/0 1120', 'YEAR_TOTAL', 'e4', 'carriedOut 7/0 1127'],
      ['carriedIn 7/0 1127', 'MONTH_TOTAL', 'YEAR_TOTAL'],
    ]);
  });

  it.each([3, 4, 5, 9, 40])('prints every row once, in order, within %i lines a page', (lines) => {
    const pages = paginateBook(book, lines);
    for (const page of pages) expect(page.length).toBeLessThanOrEqual(lines);
    const printed = pages.flat().flatMap((line) => (line.kind === 'row' ? [line.row] : []));
    expect(printed).toEqual(book);
    expect(pages[pages.length - 1].some((line) => line.kind === 'carriedOut')).toBe(false);
  });

  it('prints an empty book as no pages', () => {
    expect(paginateBook([], 10)).toEqual([]);
  });
});
