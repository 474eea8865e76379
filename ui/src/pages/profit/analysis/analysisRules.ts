import type { TFunction } from 'i18next';
import { readDecimal, isZero } from '@/components/format/readDecimal';
import { formatDate } from '@/components/format/formatDate';
import type { AnalysisSummary } from './profitAnalysisApi';

/** The first and the last day of the month before `now`'s, on the local calendar. */
export function previousMonth(now: Date = new Date()): { fromDate: string; toDate: string } {
  const first = new Date(now.getFullYear(), now.getMonth() - 1, 1);
  const last = new Date(now.getFullYear(), now.getMonth(), 0);
  return { fromDate: formatDate(first), toDate: formatDate(last) };
}

/** A period the service can be asked about: both dates given, the start not after the end. */
export const isValidPeriod = (fromDate: string, toDate: string) => Boolean(fromDate && toDate && fromDate <= toDate);

const zeroOrAbsent = (value: unknown) => {
  if (value === null || value === undefined || value === '') return true;
  const read = readDecimal(value);
  return read ? isZero(read) : false;
};

/**
 * A summary with nothing behind it: no source lines, or (when the count is absent) no rows, no orders
 * or SKUs and every amount zero. The cards then show "—" rather than a row of zeros.
 */
export function isEmptySummary(summary: AnalysisSummary, total: number): boolean {
  if (summary.sourceLineCount === 0) return true;
  if (summary.sourceLineCount !== undefined && summary.sourceLineCount !== null) return false;
  return (
    total === 0 &&
    !summary.orderCount &&
    !summary.skuCount &&
    zeroOrAbsent(summary.income) &&
    zeroOrAbsent(summary.expense) &&
    zeroOrAbsent(summary.profit)
  );
}

/** The data-quality sentences that apply, in their order, joined by single spaces; "" when none does. */
export function qualityNote(summary: AnalysisSummary, t: TFunction<'analysis'>): string {
  const sentences: [number | null | undefined, string][] = [
    [summary.catalogCostLines, 'profitAnalysis.catalog'],
    [summary.unresolvedCostLines, 'profitAnalysis.unresolved'],
    [summary.missingRateLines, 'profitAnalysis.missingRate'],
    [summary.undatedLines, 'profitAnalysis.undated'],
  ];
  return sentences
    .filter(([count]) => Number(count) > 0)
    .map(([count, key]) => t(key, { count: Number(count) }))
    .join(' ');
}
