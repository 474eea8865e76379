import { describe, expect, it } from 'vitest';
import { pageCount, pagerSlots, rowRange } from './paging';

describe('pager ranges', () => {
  it.each([
    { total: 45, size: 20, page: 3, range: { start: 41, end: 45 }, pages: 3 },
    { total: 45, size: 20, page: 1, range: { start: 1, end: 20 }, pages: 3 },
    { total: 40, size: 20, page: 2, range: { start: 21, end: 40 }, pages: 2 },
    { total: 0, size: 20, page: 1, range: { start: 0, end: 0 }, pages: 1 },
    { total: 5, size: 0, page: 2, range: { start: 2, end: 2 }, pages: 5 },
  ])('$total rows, $size a page, page $page', ({ total, size, page, range, pages }) => {
    expect(rowRange(page, size, total)).toEqual(range);
    expect(pageCount(total, size)).toBe(pages);
  });
});

describe('pager slots', () => {
  it.each([
    { page: 1, count: 1, slots: [1] },
    { page: 1, count: 2, slots: [1, 2] },
    { page: 4, count: 7, slots: [1, 2, 3, 4, 5, 6, 7] },
    { page: 1, count: 10, slots: [1, 2, 'gap', 10] },
    { page: 5, count: 10, slots: [1, 'gap', 4, 5, 6, 'gap', 10] },
    { page: 10, count: 10, slots: [1, 'gap', 9, 10] },
  ])('page $page of $count', ({ page, count, slots }) => expect(pagerSlots(page, count)).toEqual(slots));
});
