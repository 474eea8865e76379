import type { ReportTemplateRecord, StatementRequest } from './reportApi';

/** Comparisons that are not another month: the year to date (本年累计) and the year's opening (年初余额). */
export const COMPARISON_MODES = ['YEAR_TO_DATE', 'YEAR_OPENING'] as const;
export type ComparisonMode = (typeof COMPARISON_MODES)[number];

export const isComparisonMode = (value: string): value is ComparisonMode => (COMPARISON_MODES as readonly string[]).includes(value);

/**
 * The comparison control's value as the request carries it: a month is a comparison period, a mode
 * its comparison type, nothing no comparison at all.
 */
export function comparisonRequest(value: string): Pick<StatementRequest, 'comparePeriod' | 'compareType'> {
  if (!value) return {};
  return isComparisonMode(value) ? { compareType: value } : { comparePeriod: value };
}

/** The value the control showed when a request was made, read back from the request. */
export const comparisonOf = (request: Pick<StatementRequest, 'comparePeriod' | 'compareType'>): string => request.compareType ?? request.comparePeriod ?? '';

/**
 * The comparison a template opens with: the one its standard's printed form carries (年初余额 beside a
 * balance sheet, 本年累计 beside an income statement), or none for a template without one.
 */
export const templateComparison = (template: ReportTemplateRecord | undefined): ComparisonMode | null => {
  const own = template?.compareType ?? '';
  return isComparisonMode(own) ? own : null;
};
