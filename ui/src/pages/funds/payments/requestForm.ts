import type { PaymentFormDetail } from './paymentsApi';

/** One line of a request being entered: texts as typed. */
export interface LineDraft {
  sku: string;
  quantity: string;
  amount: string;
  projectid: string;
}

/** A request being entered or edited; `id` only when editing. */
export interface RequestDraft {
  id?: string;
  supplierName: string;
  paymethod: string;
  mname: string;
  estimatedPayDate: string;
  remark: string;
  lines: LineDraft[];
}

export const emptyLine = (): LineDraft => ({ sku: '', quantity: '', amount: '', projectid: '' });

export const emptyDraft = (paymethod = ''): RequestDraft => ({
  supplierName: '',
  paymethod,
  mname: '',
  estimatedPayDate: '',
  remark: '',
  lines: [emptyLine()],
});

/** The draft of a request the service sent, to be edited. */
export function draftOf(detail: PaymentFormDetail, paymethodId: string): RequestDraft {
  const form = detail.form;
  const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));
  return {
    id: form?.id,
    supplierName: text(form?.supplierName),
    paymethod: paymethodId,
    mname: text(form?.mname),
    estimatedPayDate: text(form?.estimatedPayDate),
    remark: text(form?.remark),
    lines: detail.paylist.length
      ? detail.paylist.map((l) => ({ sku: text(l.sku), quantity: text(l.quantity), amount: text(l.payprice), projectid: text(l.projectId) }))
      : [emptyLine()],
  };
}

const plainAmount = /^\d+(\.\d{1,2})?$/;

/**
 * The text key of the first thing wrong with the draft, or null: a supplier, at least one line with
 * something in it, each such line with a plain amount above zero and a whole quantity above zero when given.
 */
export function draftProblem(draft: RequestDraft): string | null {
  if (!draft.supplierName.trim()) return 'paymentRequest.form.supplierRequired';
  const lines = draft.lines.filter((l) => l.sku.trim() || l.quantity.trim() || l.amount.trim());
  if (lines.length === 0) return 'paymentRequest.form.lineRequired';
  for (const l of lines) {
    if (!plainAmount.test(l.amount.trim()) || Number(l.amount) <= 0) return 'paymentRequest.form.amountInvalid';
    if (l.quantity.trim() && !/^[1-9]\d*$/.test(l.quantity.trim())) return 'paymentRequest.form.quantityInvalid';
  }
  return null;
}

/** The body the service takes: blank lines left out, empty values left out. */
export function draftBody(draft: RequestDraft): Record<string, unknown> {
  const body: Record<string, unknown> = { supplierName: draft.supplierName.trim() };
  if (draft.id) body.id = draft.id;
  if (draft.paymethod) body.paymethod = draft.paymethod;
  if (draft.mname.trim()) body.mname = draft.mname.trim();
  if (draft.estimatedPayDate) body.estimatedPayDate = draft.estimatedPayDate;
  if (draft.remark.trim()) body.remark = draft.remark.trim();
  body.lines = draft.lines
    .filter((l) => l.sku.trim() || l.quantity.trim() || l.amount.trim())
    .map((l) => ({
      ...(l.sku.trim() ? { sku: l.sku.trim() } : {}),
      ...(l.quantity.trim() ? { quantity: Number(l.quantity.trim()) } : {}),
      amount: l.amount.trim(),
      ...(l.projectid ? { projectid: l.projectid } : {}),
    }));
  return body;
}
