import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import { isZero, readDecimal } from '@/components/format/readDecimal';
import type { Figures } from './profitReportApi';

/** The figure columns in display order. */
export const FIGURE_KEYS = [
  'principal', 'sales', 'order_amount', 'avgprice', 'rpt_adv_sales', 'rpt_adv_units', 'refundsales', 'refund', 'refundrate',
  'fbafee', 'commission', 'shipping', 'promotion', 'otherfee', 'setincome', 'share_storage_fee', 'share_long_storage_fee',
  'share_coupon_redemption_fee', 'share_adv_spend_fee', 'share_reserve_fee', 'share_reimbursement_fee', 'share_disposal_fee',
  'share_shop_other_fee', 'income', 'profit_vat', 'profit_local_shipmentfee', 'profit_marketfee', 'profit_companytax',
  'profit_customstax', 'profit_exchangelost', 'profit_lostrate', 'profit_otherfee', 'rpt_storage_fee', 'rpt_long_storage_fee',
  'rpt_adv_spend_fee', 'rpt_reimbursements_fee', 'rpt_disposal_fee', 'rpt_disposal_units', 'fin_sum_fee',
  'local_shipment_item_fee', 'local_price', 'local_other_cost', 'local_return_tax', 'profit', 'profitrate',
] as const;
export type FigureKey = (typeof FIGURE_KEYS)[number];

const COUNT_KEYS = new Set<FigureKey>(['sales', 'order_amount', 'rpt_adv_units', 'refundsales', 'rpt_disposal_units']);
const RATIO_KEYS = new Set<FigureKey>(['avgprice', 'refundrate', 'profitrate']);
/** Money that counts as 0 when absent, rather than as not known. The profit is absent only when the
 * formula cannot be worked out for the row (a divisor of zero), so it shows as not known. */
const ZERO_WHEN_ABSENT = new Set<FigureKey>(['principal']);

const absent = (value: unknown) => value === undefined || value === null;

/** A row's cell as the table shows it. */
export function figureText(row: Figures, key: FigureKey): string {
  const value = row[key];
  if (COUNT_KEYS.has(key)) return formatNumber(value);
  if (key === 'refundrate') return absent(value) ? '0' : String(value);
  if (key === 'profitrate') return absent(value) ? (absent(row.profit) ? EMPTY_VALUE : '0.0%') : String(value);
  return formatAmount(ZERO_WHEN_ABSENT.has(key) && absent(value) ? 0 : value);
}

/** The totals row's cell: counts as whole numbers, ratios not added up, other money empty when absent. */
export function totalText(totals: Figures, key: FigureKey): string {
  const value = totals[key];
  if (COUNT_KEYS.has(key)) return formatNumber(absent(value) ? 0 : value);
  if (RATIO_KEYS.has(key)) return '-';
  return absent(value) ? '' : formatAmount(value);
}

/** A loss: the profit below zero (an absent profit is none). */
export function isLoss(value: unknown): boolean {
  const d = readDecimal(value);
  return !!d && d.negative && !isZero(d);
}

export const hasTotals = (totals: Figures | null | undefined): totals is Figures => !!totals && Object.keys(totals).length > 0;

/** A text field for the first column's lines: "—" when missing or blank. */
export const shown = (value: string | null | undefined) => (value && value.trim() ? value : EMPTY_VALUE);
