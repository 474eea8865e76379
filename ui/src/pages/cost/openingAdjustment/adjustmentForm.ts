import type { AdjustmentRow, AdjustmentSave, AdjustmentType } from '../costApi';

export interface AdjustmentForm {
  id?: string;
  skuCode: string;
  adjustmentType: AdjustmentType;
  amount: string;
  currencyCode: string;
  reason: string;
  effectiveDate: string;
}

/** Today's date in UTC, as the form proposes it whatever the local zone. */
export const utcToday = (now: Date = new Date()) => now.toISOString().slice(0, 10);

export const emptyForm = (now?: Date): AdjustmentForm => ({
  skuCode: '',
  adjustmentType: 'opening',
  amount: '',
  currencyCode: 'CNY',
  reason: '',
  effectiveDate: utcToday(now),
});

export const formOf = (row: AdjustmentRow): AdjustmentForm => ({
  id: row.id,
  skuCode: row.skuCode ?? '',
  adjustmentType: row.adjustmentType === 'manual' ? 'manual' : 'opening',
  amount: row.amount == null ? '' : String(row.amount),
  currencyCode: row.currencyCode ?? '',
  reason: row.reason ?? '',
  effectiveDate: (row.effectiveDate ?? '').slice(0, 10),
});

export type InvalidField = 'skuCode' | 'amount' | 'effectiveDate';

/** The first field in the form's order that stops a save, or the body to send. */
export function checkForm(form: AdjustmentForm): { invalid: InvalidField } | { body: AdjustmentSave } {
  const skuCode = form.skuCode.trim();
  if (!skuCode) return { invalid: 'skuCode' };
  const amount = form.amount.trim() === '' ? Number.NaN : Number(form.amount);
  if (!Number.isFinite(amount) || amount === 0) return { invalid: 'amount' };
  if (!form.effectiveDate) return { invalid: 'effectiveDate' };
  const body: AdjustmentSave = { skuCode, adjustmentType: form.adjustmentType, amount, effectiveDate: form.effectiveDate };
  if (form.id) body.id = form.id;
  if (form.currencyCode.trim()) body.currencyCode = form.currencyCode.trim();
  if (form.reason.trim()) body.reason = form.reason.trim();
  return { body };
}
