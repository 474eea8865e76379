import { formatDate } from '@/components/format/formatDate';

/** The day book opens on this month so far: its first day to today, on the local calendar. */
export function defaultRange(now: Date = new Date()): { fromDate: string; toDate: string } {
  return { fromDate: formatDate(new Date(now.getFullYear(), now.getMonth(), 1)), toDate: formatDate(now) };
}
