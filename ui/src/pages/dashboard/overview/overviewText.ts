import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import { formatCents } from '@/core/money/money';
import type { Cents } from './readOverview';

/** Fixed texts of the dashboard, the same in every language. */
export const FIXED_TEXT = {
  notConnected: '待接入',
  days: ' 天',
  rangeTo: '至',
  cashFlowNotApplicable: '当前筛选下现金流无法按商品归属拆分，不适用。',
  settlementNotApplicable: '结算回款无法归属到 Listing 负责人，不适用。',
} as const;

export const GRANULARITIES = [
  { key: 'day', label: '日' },
  { key: 'week', label: '周' },
  { key: 'month', label: '月' },
] as const;

/** Days sales outstanding with one decimal; a zero means the service had nothing to measure. */
export const dsoText = (dso: number | undefined) => (!dso ? EMPTY_VALUE : formatNumber(dso, 1) + FIXED_TEXT.days);

/**
 * The margin fraction as a percentage with two decimals. Multiplying in binary leaves noise such as
 * 0.575000…01; twelve significant digits drop it before the decimal rounding sees it.
 */
export const marginText = (margin: number | undefined) =>
  margin === undefined ? EMPTY_VALUE : `${formatNumber((margin * 100).toPrecision(12), 2)}%`;

/** For the figures the service may not fill yet: absent or zero reads "待接入" rather than a misleading 0.00. */
export const connectedAmount = (cents: Cents | undefined, currency: string) =>
  cents === undefined || cents === 0 ? FIXED_TEXT.notConnected : formatCents(cents, currency);
