export function pageCount(total: number, pageSize: number): number {
  return Math.max(1, Math.ceil(total / Math.max(1, pageSize)));
}

/** First and last row number shown on a page; 0 and 0 for an empty list. */
export function rowRange(page: number, pageSize: number, total: number): { start: number; end: number } {
  if (total <= 0) return { start: 0, end: 0 };
  const size = Math.max(1, pageSize);
  return { start: (page - 1) * size + 1, end: Math.min(page * size, total) };
}

export type PagerSlot = number | 'gap';

/**
 * The page numbers a pager shows: always the first and last page, the current page with `siblings`
 * pages either side, and a gap where pages are left out. A gap never stands for a single page.
 */
export function pagerSlots(page: number, count: number, siblings = 1): PagerSlot[] {
  const first = Math.max(2, page - siblings);
  const last = Math.min(count - 1, page + siblings);
  const slots: PagerSlot[] = [1];
  if (first === 3) slots.push(2);
  else if (first > 3) slots.push('gap');
  for (let n = first; n <= last; n++) slots.push(n);
  if (last === count - 2) slots.push(count - 1);
  else if (last < count - 2) slots.push('gap');
  if (count > 1) slots.push(count);
  return slots;
}
