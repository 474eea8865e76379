import { todayIso } from '@/components/dateField/dateText';
import type { AdInvoice, AdInvoiceBody } from '../ledgerApi';
import { amountText, dayText, present, sentAmount } from '../ledgerForms';

/* The ad-invoice dialog as plain data: its starting form, the checks before a save, the body sent. */

export interface InvoiceForm {
  invoiceNumber: string;
  marketplaceName: string;
  currency: string;
  billingPeriodStart: string;
  billingPeriodEnd: string;
  issueDate: string;
  dueDate: string;
  /** As typed. */
  amount: string;
  status: string;
  notes: string;
}

export const newInvoiceForm = (today: string = todayIso()): InvoiceForm => ({
  invoiceNumber: '',
  marketplaceName: '',
  currency: 'USD',
  billingPeriodStart: '',
  billingPeriodEnd: '',
  issueDate: today,
  dueDate: '',
  amount: '',
  status: 'pending',
  notes: '',
});

export const invoiceFormOf = (invoice: AdInvoice): InvoiceForm => ({
  invoiceNumber: invoice.invoiceNumber ?? '',
  marketplaceName: invoice.marketplaceName ?? '',
  currency: invoice.currency ?? '',
  billingPeriodStart: dayText(invoice.billingPeriodStart),
  billingPeriodEnd: dayText(invoice.billingPeriodEnd),
  issueDate: dayText(invoice.issueDate),
  dueDate: dayText(invoice.dueDate),
  amount: amountText(invoice.amount),
  status: invoice.status ?? '',
  notes: invoice.notes ?? '',
});

/** The field whose label the error toast shows, in the order checked, or null when the form can be saved. */
export function invoiceProblem(form: InvoiceForm): 'invoiceNumber' | 'amount' | null {
  if (!form.invoiceNumber.trim()) return 'invoiceNumber';
  if (sentAmount(form.amount) === undefined) return 'amount';
  return null;
}

export function invoiceBody(form: InvoiceForm, editingId?: string): AdInvoiceBody {
  return {
    ...(editingId ? { id: editingId } : {}),
    invoiceNumber: form.invoiceNumber.trim(),
    ...present('marketplaceName', form.marketplaceName),
    ...present('billingPeriodStart', form.billingPeriodStart),
    ...present('billingPeriodEnd', form.billingPeriodEnd),
    ...present('issueDate', form.issueDate),
    ...present('dueDate', form.dueDate),
    amount: sentAmount(form.amount) ?? 0,
    ...present('currency', form.currency),
    ...present('status', form.status),
    ...present('notes', form.notes),
  };
}
