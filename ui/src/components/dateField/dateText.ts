// Dates travel as "YYYY-MM-DD" and months as "YYYY-MM" whatever the interface language: the field only
// changes how they are typed and how the calendar reads, so pages and the service never see another form.

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

export const isoDay = (year: number, month: number, day: number) => `${pad(year, 4)}-${pad(month)}-${pad(day)}`;
export const isoMonth = (year: number, month: number) => `${pad(year, 4)}-${pad(month)}`;

export const daysInMonth = (year: number, month: number) => new Date(Date.UTC(year, month, 0)).getUTCDate();

function validDay(year: number, month: number, day: number): string | undefined {
  if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return undefined;
  return isoDay(year, month, day);
}

function validMonth(year: number, month: number): string | undefined {
  return year >= 1000 && year <= 9999 && month >= 1 && month <= 12 ? isoMonth(year, month) : undefined;
}

const YEAR_FIRST_DAY = /^(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?$/;
const COMPACT_DAY = /^(\d{4})(\d{2})(\d{2})$/;
// The American order is read only in English, where it is what people type; in Chinese it never appears.
const US_DAY = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/;

/**
 * Reads what was typed into a date field: "" for an empty field, the ISO day for a complete, real date,
 * undefined while the text is not (yet) a date. 2026-02-30 is not a date.
 */
export function readDayText(text: string, language: string): string | undefined {
  const trimmed = text.trim();
  if (!trimmed) return '';
  let match = YEAR_FIRST_DAY.exec(trimmed) ?? COMPACT_DAY.exec(trimmed);
  if (match) return validDay(+match[1], +match[2], +match[3]);
  match = language === 'en-US' ? US_DAY.exec(trimmed) : null;
  return match ? validDay(+match[3], +match[1], +match[2]) : undefined;
}

const YEAR_FIRST_MONTH = /^(\d{4})\s*[-/.年]\s*(\d{1,2})\s*月?$/;
const COMPACT_MONTH = /^(\d{4})(\d{2})$/;
const US_MONTH = /^(\d{1,2})\/(\d{4})$/;

/** Like readDayText, for a month: "" when empty, "YYYY-MM" when complete, undefined otherwise. */
export function readMonthText(text: string, language: string): string | undefined {
  const trimmed = text.trim();
  if (!trimmed) return '';
  let match = YEAR_FIRST_MONTH.exec(trimmed) ?? COMPACT_MONTH.exec(trimmed);
  if (match) return validMonth(+match[1], +match[2]);
  match = language === 'en-US' ? US_MONTH.exec(trimmed) : null;
  if (match) return validMonth(+match[2], +match[1]);
  if (language === 'en-US') return readEnglishMonthName(trimmed);
  return undefined;
}

const ENGLISH_MONTHS = 'january february march april may june july august september october november december'.split(' ');

// "Dec 2026" and "December 2026", as an English month reads elsewhere; three letters at least, so "Ma" is no guess.
function readEnglishMonthName(text: string): string | undefined {
  const match = /^([a-z]{3,})\.?\s+(\d{4})$/i.exec(text);
  if (!match) return undefined;
  const index = ENGLISH_MONTHS.findIndex((name) => name.startsWith(match[1].toLowerCase()));
  return index < 0 ? undefined : validMonth(+match[2], index + 1);
}

/** Within [min, max] where given; both bounds are ISO texts of the same shape, so text order is date order. */
export const withinBounds = (value: string, min?: string, max?: string) => (!min || value >= min) && (!max || value <= max);

/** The ISO day `days` days after `iso` (negative: before); month and year boundaries roll over. */
export function addDays(iso: string, days: number): string {
  const [year, month, day] = iso.split('-').map(Number);
  const moved = new Date(Date.UTC(year, month - 1, day + days));
  return isoDay(moved.getUTCFullYear(), moved.getUTCMonth() + 1, moved.getUTCDate());
}

/** The same day `months` months on, kept inside the target month (31 January + 1 month = 28/29 February). */
export function addMonthsToDay(iso: string, months: number): string {
  const [year, month, day] = iso.split('-').map(Number);
  const index = year * 12 + (month - 1) + months;
  const targetYear = Math.floor(index / 12);
  const targetMonth = (index % 12) + 1;
  return isoDay(targetYear, targetMonth, Math.min(day, daysInMonth(targetYear, targetMonth)));
}

export function addMonths(isoMonthText: string, months: number): string {
  const [year, month] = isoMonthText.split('-').map(Number);
  const index = year * 12 + (month - 1) + months;
  return isoMonth(Math.floor(index / 12), (index % 12) + 1);
}

/**
 * The weeks shown for one month, each seven ISO days starting on Sunday in English and Monday in Chinese,
 * as each language's calendars do; days of the neighbouring months fill the first and last week.
 */
export function monthWeeks(year: number, month: number, language: string): string[][] {
  const weekStart = language === 'en-US' ? 0 : 1;
  const firstWeekday = new Date(Date.UTC(year, month - 1, 1)).getUTCDay();
  const lead = (firstWeekday - weekStart + 7) % 7;
  const first = addDays(isoDay(year, month, 1), -lead);
  const weeks: string[][] = [];
  for (let start = first; weeks.length === 0 || +start.slice(5, 7) === month; start = addDays(start, 7)) {
    weeks.push(Array.from({ length: 7 }, (_, i) => addDays(start, i)));
  }
  return weeks;
}

/**
 * Today on this computer's calendar, which is where a new record starts: the UTC date would be
 * yesterday's in the Americas each evening and tomorrow's in Asia each early morning.
 */
export function todayIso(now = new Date()): string {
  return isoDay(now.getFullYear(), now.getMonth() + 1, now.getDate());
}

/** This month on this computer's calendar, "YYYY-MM". */
export const thisMonth = (now = new Date()): string => todayIso(now).slice(0, 7);
