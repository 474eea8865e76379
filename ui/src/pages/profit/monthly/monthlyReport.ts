import { readUnconverted, type UnconvertedMoney } from '@/components/feedback/readUnconverted';
import { formatAmount } from '@/components/format/formatAmount';
import { centsText, sumCents } from '@/core/money/money';
import type { MonthlyBoard, MonthValues } from './monthlyProfitApi';

/** How a row is drawn: totals shaded, income red, expenses green, rates plain. */
export type RowKind = 'incomeTotal' | 'expenseTotal' | 'income' | 'expense' | 'total' | 'rate';

/** The report's rows in order; a row shows only when the answer carries its metric. */
export const REPORT_ROWS: ReadonlyArray<{ metric: string; kind: RowKind }> = [
  { metric: 'in_sum', kind: 'incomeTotal' },
  { metric: 'in_principal', kind: 'income' },
  { metric: 'in_other', kind: 'income' },
  { metric: 'in_principalRate', kind: 'rate' },
  { metric: 'out_sum', kind: 'expenseTotal' },
  { metric: 'out_adv', kind: 'expense' },
  { metric: 'out_adv_invoice', kind: 'expense' },
  { metric: 'out_advRate', kind: 'rate' },
  { metric: 'out_commission', kind: 'expense' },
  { metric: 'out_fba', kind: 'expense' },
  { metric: 'out_refund', kind: 'expense' },
  { metric: 'out_other', kind: 'expense' },
  { metric: 'converted_total', kind: 'total' },
  { metric: 'accountconverted_total', kind: 'total' },
];

const TOTAL_KEY = 'all';

export interface ReportLine {
  key: string;
  /** The metric for report rows, the fee name for local fee rows. */
  label: string;
  kind: RowKind;
  cells: string[];
  total: string;
}

export interface ReportLayout {
  /** Column keys of the months, "YY-MM", in the answer's order. */
  months: string[];
  rows: ReportLine[];
  localFees: ReportLine[];
  unconverted: UnconvertedMoney[];
}

/** "24-03" → "2024-03". */
export const monthHeading = (key: string) => `20${key}`;

/** Amounts without a currency symbol, rates with "%" after the same format; nothing for an absent value. */
export function formatCell(value: MonthValues[string], rate = false): string {
  if (value === undefined || value === null || value === '') return '';
  return formatAmount(value) + (rate ? '%' : '');
}

function line(key: string, label: string, kind: RowKind, values: MonthValues | undefined, months: string[]): ReportLine {
  const rate = kind === 'rate';
  return { key, label, kind, cells: months.map((m) => formatCell(values?.[m], rate)), total: formatCell(values?.[TOTAL_KEY], rate) };
}

/**
 * The board's expense total is what the settlements deducted; invoiced advertising is billed apart from
 * them yet listed under the same heading, so the total shown here takes it in and equals its lines.
 */
function expenseTotal(maps: MonthlyBoard['maps']): MonthValues | undefined {
  const settled = maps?.out_sum;
  const invoiced = maps?.out_adv_invoice;
  if (!settled || !invoiced) return settled ?? undefined;
  const keys = new Set([...Object.keys(settled), ...Object.keys(invoiced)]);
  return Object.fromEntries([...keys].map((key) => [key, centsText(sumCents([settled[key], invoiced[key]]))]));
}

/** What the table shows, or null when the answer has no sales row (the page then shows its no-data text). */
export function reportLayout(board: MonthlyBoard | null | undefined): ReportLayout | null {
  const maps = board?.maps;
  if (!maps || typeof maps !== 'object' || !maps.in_principal) return null;
  const months = Array.isArray(board.times) ? board.times.slice(1) : [];
  const rows = REPORT_ROWS.filter(({ metric }) => maps[metric]).map(({ metric, kind }) =>
    line(metric, metric, kind, metric === 'out_sum' ? expenseTotal(maps) : maps[metric], months),
  );
  const names = Array.isArray(board.localName) ? board.localName : [];
  const localFees = names.map((name, i) => line(`local-${i}`, name, 'total', board.localmaps?.[name] ?? undefined, months));
  return { months, rows, localFees, unconverted: readUnconverted(board) };
}
