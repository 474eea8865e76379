import { EMPTY_VALUE } from './formatAmount';

const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;
const DATE_TIME_TEXT = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3})\d*)?)?$/;

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** A local date built from its fields, or undefined when a field is out of range (2024-02-30). */
function localDate(year: number, month: number, day: number, hours = 0, minutes = 0, seconds = 0, ms = 0): Date | undefined {
  const date = new Date(year, month - 1, day, hours, minutes, seconds, ms);
  date.setFullYear(year); // years 0–99 would otherwise land in the 1900s
  const sameFields = date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day;
  return sameFields && hours < 24 && minutes < 60 && seconds < 60 ? date : undefined;
}

/**
 * Reads a date value, epoch milliseconds or a text. A "YYYY-MM-DD" text is a calendar date, taken as
 * local midnight: read as UTC it would show the day before anywhere west of Greenwich. A date-time text
 * without a zone is local time too; one with a zone is that instant.
 */
export function readInstant(value: unknown): Date | undefined {
  let date: Date | undefined;
  if (value instanceof Date) date = new Date(value.getTime());
  else if (typeof value === 'number') date = new Date(value);
  else if (typeof value === 'string' && value.trim()) {
    const text = value.trim();
    const dateOnly = DATE_TEXT.exec(text);
    const dateTime = DATE_TIME_TEXT.exec(text);
    if (dateOnly) date = localDate(+dateOnly[1], +dateOnly[2], +dateOnly[3]);
    else if (dateTime) {
      const [, y, mo, d, h, mi, s = '0', frac = '0'] = dateTime;
      date = localDate(+y, +mo, +d, +h, +mi, +s, +frac.padEnd(3, '0'));
    } else date = new Date(text);
  }
  return date && !Number.isNaN(date.getTime()) ? date : undefined;
}

export function formatDate(value: unknown): string {
  const date = readInstant(value);
  if (!date) return EMPTY_VALUE;
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function formatDateTime(value: unknown): string {
  const date = readInstant(value);
  if (!date) return EMPTY_VALUE;
  return `${formatDate(date)} ${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`;
}
