import type { BookRow } from './bookApi';

/** A line of a printed book page: a row of the book, or the carried-forward line at a page break. */
export type PrintedLine =
  | { kind: 'row'; row: BookRow }
  /** 过次页 at the foot of a page, 承前页 at the head of the next, with the same figures. */
  | { kind: 'carriedOut' | 'carriedIn'; debitCents: number; creditCents: number; balanceCents: number; balanceSide: string };

/**
 * A book cut into printed pages of `linesPerPage` lines. A page that does not end the book closes with
 * 过次页 and the next opens with 承前页, both carrying the month's debits and credits so far and the
 * balance after the last row, as a bookkeeper adds up a page before turning it. The month's sums start
 * again after each month total, so the carried lines never count an entry twice.
 */
export function paginateBook(rows: BookRow[], linesPerPage: number): PrintedLine[][] {
  const room = Math.max(3, Math.floor(linesPerPage));
  const pages: PrintedLine[][] = [];
  let page: PrintedLine[] = [];
  let debit = 0;
  let credit = 0;
  let balance = { balanceCents: 0, balanceSide: '平' };
  rows.forEach((row, index) => {
    const isLast = index === rows.length - 1;
    // One line stays free for 过次页 unless this row ends the book.
    if (page.length >= room - (isLast ? 0 : 1)) {
      const carried = { debitCents: debit, creditCents: credit, ...balance };
      page.push({ kind: 'carriedOut', ...carried });
      pages.push(page);
      page = [{ kind: 'carriedIn', ...carried }];
    }
    page.push({ kind: 'row', row });
    if (row.rowKind === 'ENTRY') {
      debit += row.debitCents;
      credit += row.creditCents;
    } else if (row.rowKind !== 'OPENING') {
      debit = 0;
      credit = 0;
    }
    balance = { balanceCents: row.balanceCents, balanceSide: row.balanceSide };
  });
  if (page.length > 0) pages.push(page);
  return pages;
}
