import { todayIso } from '@/components/dateField/dateText';
import type { ChannelOrder, ChannelOrderBody } from '../ledgerApi';
import { amountText, dayText, present, sentAmount } from '../ledgerForms';

/*
 * The channel-order dialog as plain data. The currency and the order status have no field: a new
 * order is in USD and pending, and an edited one keeps its own, carried along unseen.
 */

export interface OrderForm {
  channel: string;
  orderNo: string;
  marketplaceName: string;
  orderDate: string;
  /** As typed, like the fee and the net. */
  amount: string;
  feeAmount: string;
  netAmount: string;
  currency: string;
  status: string;
  settleStatus: string;
  remark: string;
}

export const newOrderForm = (today: string = todayIso()): OrderForm => ({
  channel: 'shopify',
  orderNo: '',
  marketplaceName: '',
  orderDate: today,
  amount: '',
  feeAmount: '0',
  netAmount: '0',
  currency: 'USD',
  status: 'pending',
  settleStatus: 'unsettled',
  remark: '',
});

export const orderFormOf = (order: ChannelOrder): OrderForm => ({
  channel: order.channel || 'shopify',
  orderNo: order.orderNo ?? '',
  marketplaceName: order.marketplaceName ?? '',
  orderDate: dayText(order.orderDate),
  amount: amountText(order.amount),
  feeAmount: amountText(order.feeAmount, '0'),
  netAmount: amountText(order.netAmount, '0'),
  currency: order.currency || 'USD',
  status: order.status || 'pending',
  settleStatus: order.settleStatus || 'unsettled',
  remark: order.remark ?? '',
});

/** The field whose label the error toast shows, in the order checked, or null when the form can be saved. */
export function orderProblem(form: OrderForm): 'orderNo' | 'amount' | 'feeAmount' | 'netAmount' | null {
  if (!form.orderNo.trim()) return 'orderNo';
  return (['amount', 'feeAmount', 'netAmount'] as const).find((key) => sentAmount(form[key]) === undefined) ?? null;
}

export function orderBody(form: OrderForm, editingId?: string): ChannelOrderBody {
  return {
    ...(editingId ? { id: editingId } : {}),
    channel: form.channel,
    orderNo: form.orderNo.trim(),
    ...present('marketplaceName', form.marketplaceName),
    ...present('orderDate', form.orderDate),
    amount: sentAmount(form.amount) ?? 0,
    currency: form.currency,
    feeAmount: sentAmount(form.feeAmount) ?? 0,
    netAmount: sentAmount(form.netAmount) ?? 0,
    status: form.status,
    settleStatus: form.settleStatus,
    ...present('remark', form.remark),
  };
}
