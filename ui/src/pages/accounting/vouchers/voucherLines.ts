import { fieldText, readCents } from '@/core/money/money';
import type { VoucherEntryRecord, VoucherRecord } from '../accountingApi';
import { isVoucherWord, type VoucherWord } from './voucherTypes';

/** A line of the editor: what the user typed, kept as text until it is sent. */
export interface EditorLine {
  /** Identity on screen only; never sent. */
  key: string;
  /** Present for lines of a stored voucher, so the service keeps those entries (and their tags). */
  entryId?: string;
  summary: string;
  subjectId: string | null;
  subjectName: string;
  /**
   * Text typed into the subject cell that names no subject yet. While it is there the line has no
   * subject: the cell shows this text and the line says so, never an earlier subject.
   */
  subjectQuery: string | null;
  debitAmount: string;
  creditAmount: string;
  /** On a subject kept in a foreign currency: the amount in that currency and its rate, as typed. */
  originalAmount: string;
  rate: string;
  /** The auxiliary tag as stored or chosen; the editor offers the item when the subject keeps a type. */
  auxiliaryType: string | null;
  auxiliaryId: string | null;
}

export interface EditorHeader {
  /** Null until the service has stored the voucher. */
  voucherId: string | null;
  voucherType: VoucherWord;
  voucherNo: string;
  /** "YYYY-MM-DD", or empty. */
  voucherDate: string;
  voucherStatus: number | null;
  /**
   * Fields the editor does not show but an update must hand back, or the service would store them
   * as empty.
   */
  attachmentCount: number;
  originalDocNo: string;
  remark: string;
}

export const MIN_LINES = 4;

let lineSerial = 0;

export function blankLine(): EditorLine {
  lineSerial += 1;
  return { key: `line-${lineSerial}`, summary: '', subjectId: null, subjectName: '', subjectQuery: null, debitAmount: '', creditAmount: '', originalAmount: '', rate: '', auxiliaryType: null, auxiliaryId: null };
}

export const blankLines = (count: number): EditorLine[] => Array.from({ length: count }, blankLine);

const pad = (n: number) => String(n).padStart(2, '0');

/** The local calendar date, which is the date the user means by "today". */
/** A whole date a person has finished typing: "YYYY-MM-DD" naming a day that exists, years 1900-9999. */
export function isCompleteDate(text: string): boolean {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return false;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
  return day <= new Date(Date.UTC(year, month, 0)).getUTCDate();
}

export function todayText(now = new Date()): string {
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

export function newHeader(today = todayText()): EditorHeader {
  return {
    voucherId: null,
    voucherType: '记',
    voucherNo: '',
    voucherDate: today,
    voucherStatus: 1,
    attachmentCount: 0,
    originalDocNo: '',
    remark: '',
  };
}

/** A stored amount as its cell shows it: "" for nothing or zero, "1,234.50" otherwise. */
function amountText(value: unknown): string {
  const read = readCents(value);
  return read && read.cents !== 0 ? fieldText(read.cents) : '';
}

const idText = (value: unknown) => (value === null || value === undefined || value === '' ? null : String(value));

export function lineFromEntry(entry: VoucherEntryRecord): EditorLine {
  const entryId = idText(entry.entryId);
  return {
    ...blankLine(),
    ...(entryId ? { entryId } : {}),
    summary: entry.summary ?? '',
    subjectId: idText(entry.subjectId),
    subjectName: entry.subjectName ?? '',
    debitAmount: amountText(entry.debitAmount),
    creditAmount: amountText(entry.creditAmount),
    originalAmount: entry.rate ? (entry.originalAmount ?? '') : '',
    rate: entry.rate ?? '',
    auxiliaryType: idText(entry.auxiliaryType),
    auxiliaryId: idText(entry.auxiliaryId),
  };
}

/** A stored voucher's lines, with blank ones added until there are at least four to type into. */
export function linesFromVoucher(entries: readonly VoucherEntryRecord[] | null | undefined): EditorLine[] {
  const lines = (entries ?? []).map(lineFromEntry);
  return lines.length >= MIN_LINES ? lines : [...lines, ...blankLines(MIN_LINES - lines.length)];
}

export function headerFromVoucher(voucher: VoucherRecord): EditorHeader {
  return {
    voucherId: idText(voucher.voucherId),
    voucherType: isVoucherWord(voucher.voucherType) ? voucher.voucherType : '记',
    voucherNo: voucher.voucherNo ?? '',
    voucherDate: voucher.voucherDate ?? '',
    voucherStatus: typeof voucher.voucherStatus === 'number' ? voucher.voucherStatus : null,
    attachmentCount: voucher.attachmentCount ?? 0,
    originalDocNo: voucher.originalDocNo ?? '',
    remark: voucher.remark ?? '',
  };
}

/** A common summary goes into the first line still without one; with none free, nothing changes. */
export function withCommonSummary(lines: readonly EditorLine[], summary: string): EditorLine[] {
  const at = lines.findIndex((line) => !line.summary.trim());
  if (at < 0) return [...lines];
  return lines.map((line, index) => (index === at ? { ...line, summary } : line));
}

const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

/**
 * The period of a voucher date, read from the calendar date as written: going through a Date object
 * would move 2024-03-01 into February anywhere west of Greenwich.
 */
export function periodOfDate(date: string): { year: number; period: number } | null {
  const match = DATE_TEXT.exec(date.trim());
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const daysInMonth = new Date(Date.UTC(year, month, 0)).getUTCDate();
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth) return null;
  return { year, period: month };
}
