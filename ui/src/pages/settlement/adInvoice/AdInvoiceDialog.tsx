import { Loader2 } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import { INVOICE_STATUSES, type AdInvoice, type AdInvoiceBody } from '../ledgerApi';
import { invoiceBody, invoiceFormOf, invoiceProblem, newInvoiceForm, type InvoiceForm } from './adInvoiceForm';

export interface AdInvoiceDialogProps {
  /** The invoice edited; null creates one. */
  editing: AdInvoice | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  saving: boolean;
  onSave: (body: AdInvoiceBody, onDone: () => void) => void;
}

const fieldClass = 'flex flex-col gap-1.5 text-sm text-default-600';
const PROBLEM_LABELS = { invoiceNumber: 'adInvoices.form.invoiceNumber', amount: 'adInvoices.form.amount' } as const;

export function AdInvoiceDialog({ editing, open, onOpenChange, saving, onSave }: AdInvoiceDialogProps) {
  const { t } = useTranslation('settlement');
  const [form, setForm] = useState<InvoiceForm>(() => newInvoiceForm());
  const [wasOpen, setWasOpen] = useState(false);
  const statusId = useId();
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setForm(editing ? invoiceFormOf(editing) : newInvoiceForm());
  }
  const edit = (change: Partial<InvoiceForm>) => setForm((current) => ({ ...current, ...change }));
  const text = (key: keyof InvoiceForm, label: string, type = 'text', className = fieldClass) => (
    <label className={className}>
      {t(label)}
      <Input type={type} value={form[key]} onChange={(e) => edit({ [key]: e.target.value })} />
    </label>
  );

  const handleSave = () => {
    const problem = invoiceProblem(form);
    if (problem) return void showError(null, t(PROBLEM_LABELS[problem]));
    onSave(invoiceBody(form, editing?.id), () => onOpenChange(false));
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(editing ? 'adInvoices.form.editTitle' : 'adInvoices.form.createTitle')}</DialogTitle>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-4">
          <label className={`${fieldClass} col-span-2`}>
            <span>
              {t('adInvoices.form.invoiceNumber')}
              <span className="ml-0.5 text-danger">*</span>
            </span>
            <Input value={form.invoiceNumber} onChange={(e) => edit({ invoiceNumber: e.target.value })} />
          </label>
          {text('marketplaceName', 'adInvoices.form.marketplace')}
          {text('currency', 'adInvoices.form.currency')}
          {text('billingPeriodStart', 'adInvoices.form.billingPeriodStart', 'date')}
          {text('billingPeriodEnd', 'adInvoices.form.billingPeriodEnd', 'date')}
          {text('issueDate', 'adInvoices.form.issueDate', 'date')}
          {text('dueDate', 'adInvoices.form.dueDate', 'date')}
          <label className={fieldClass}>
            {t('adInvoices.form.amount')}
            <Input type="number" inputMode="decimal" min={0} step="0.01" value={form.amount} onChange={(e) => edit({ amount: e.target.value })} />
          </label>
          <div className={fieldClass}>
            <label htmlFor={statusId}>{t('adInvoices.form.status')}</label>
            <select
              id={statusId}
              value={form.status}
              onChange={(e) => edit({ status: e.target.value })}
              className="h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground"
            >
              {/* A status outside the three stays choosable, so that editing such an invoice keeps it. */}
              {form.status && !(INVOICE_STATUSES as readonly string[]).includes(form.status) && <option value={form.status}>{form.status}</option>}
              {INVOICE_STATUSES.map((s) => (
                <option key={s} value={s}>
                  {t(`adInvoices.status.${s}`)}
                </option>
              ))}
            </select>
          </div>
          <label className={`${fieldClass} col-span-2`}>
            {t('adInvoices.form.notes')}
            <Textarea value={form.notes} onChange={(e) => edit({ notes: e.target.value })} />
          </label>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('adInvoices.form.cancel')}
          </Button>
          <Button disabled={saving} onClick={handleSave}>
            {saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('adInvoices.form.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
