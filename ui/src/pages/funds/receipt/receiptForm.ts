import type { Receipt, ReceiptBody } from './receiptApi';

/** The currencies the form offers, in this order. */
export const RECEIPT_CURRENCIES = ['CNY', 'USD', 'EUR', 'GBP', 'JPY', 'CAD', 'AUD'] as const;

export const RECEIPT_SOURCES = [
  { value: 'amazon-settlement', key: 'amazonSettlement' },
  { value: 'collection-platform', key: 'collectionPlatform' },
  { value: 'multi-channel', key: 'multiChannel' },
  { value: 'other', key: 'other' },
] as const;

export const RECEIPT_STATUSES = [
  { value: 'pending', tone: 'warning' },
  { value: 'confirmed', tone: 'success' },
  { value: 'void', tone: 'neutral' },
] as const;

/** The form as typed: every field text, the amount exactly as entered. */
export interface ReceiptForm {
  accountId: string;
  amount: string;
  currency: string;
  receiptDate: string;
  source: string;
  shopId: string;
  settlementId: string;
  remark: string;
}

export const newReceiptForm = (): ReceiptForm => ({
  accountId: '',
  amount: '',
  currency: 'CNY',
  receiptDate: '',
  source: 'other',
  shopId: '',
  settlementId: '',
  remark: '',
});

const text = (value: unknown) => (value === undefined || value === null ? '' : String(value));

/** A pending row in the form: absent values take the form's initial ones, the date its YYYY-MM-DD. */
export function formFromReceipt(row: Receipt): ReceiptForm {
  const date = text(row.receiptDate).match(/^\d{4}-\d{2}-\d{2}/)?.[0] ?? '';
  return {
    accountId: text(row.accountId),
    amount: text(row.amount),
    currency: text(row.currency).trim() || 'CNY',
    receiptDate: date,
    source: text(row.source).trim() || 'other',
    shopId: text(row.shopId),
    settlementId: text(row.settlementId),
    remark: text(row.remark),
  };
}

/** The save call's body: id only when editing, currency and source always, other fields only when not empty. */
export function receiptBody(form: ReceiptForm, amount: number, editingId?: string): ReceiptBody {
  const body: ReceiptBody = { amount, currency: form.currency, source: form.source };
  if (editingId) body.id = editingId;
  const optional = ['accountId', 'receiptDate', 'shopId', 'settlementId', 'remark'] as const;
  for (const key of optional) {
    const value = form[key].trim();
    if (value !== '') body[key] = value;
  }
  return body;
}
