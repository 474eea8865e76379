import { Loader2 } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import { DateField } from '@/components/dateField/DateField';
import { parseAmount } from '@/core/money/money';
import type { Receipt, ReceivingAccount } from './receiptApi';
import { formFromReceipt, newReceiptForm, RECEIPT_CURRENCIES, RECEIPT_SOURCES, receiptBody, type ReceiptForm } from './receiptForm';
import type { ReceiptChange } from './useReceipts';

export interface ReceiptDialogProps {
  /** null: closed; 'new': a new receipt; a row: editing it. */
  target: Receipt | 'new' | null;
  accounts: ReceivingAccount[];
  pending: boolean;
  onClose: () => void;
  onSave: (change: ReceiptChange, success: string, done: () => void) => void;
}

const fieldClass = 'flex flex-col gap-1.5 text-sm text-default-600';
const selectClass = 'h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';

/** Creating or editing a pending receipt; the service gives the number. */
export function ReceiptDialog({ target, accounts, pending, onClose, onSave }: ReceiptDialogProps) {
  const { t } = useTranslation('funds');
  const [form, setForm] = useState<ReceiptForm>(newReceiptForm);
  const [shown, setShown] = useState<typeof target>(null);
  const ids = { account: useId(), currency: useId(), source: useId() };
  // Each opening starts from the row (editing) or afresh (creating).
  if (target !== shown) {
    setShown(target);
    if (target) setForm(target === 'new' ? newReceiptForm() : formFromReceipt(target));
  }
  const editing = target !== null && target !== 'new' ? target : null;
  const edit = (change: Partial<ReceiptForm>) => setForm((current) => ({ ...current, ...change }));

  const handleSave = () => {
    // A receipt needs an amount, and 0 is one; below 0 it would be a payment.
    const amount = parseAmount(form.amount, { negative: 'refused' });
    if (amount.kind !== 'ok') return void showError(null, t('receipt.toast.amountInvalid'));
    onSave(
      { kind: 'save', body: receiptBody(form, amount.cents / 100, editing?.id) },
      t(editing ? 'receipt.toast.editSuccess' : 'receipt.toast.createSuccess'),
      onClose,
    );
  };

  return (
    <Dialog open={target !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(editing ? 'receipt.form.editTitle' : 'receipt.form.createTitle')}</DialogTitle>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-4">
          <div className={`${fieldClass} col-span-2`}>
            <label htmlFor={ids.account}>{t('receipt.form.account')}</label>
            <select id={ids.account} value={form.accountId} onChange={(e) => edit({ accountId: e.target.value })} className={selectClass}>
              <option value="">{t('common.dash')}</option>
              {accounts.map((a) => (
                <option key={a.id} value={a.id}>
                  {a.name}
                </option>
              ))}
            </select>
          </div>
          <label className={fieldClass}>
            {t('receipt.form.amount')}
            <Input type="number" inputMode="decimal" min={0} value={form.amount} onChange={(e) => edit({ amount: e.target.value })} />
          </label>
          <div className={fieldClass}>
            <label htmlFor={ids.currency}>{t('receipt.form.currency')}</label>
            <select id={ids.currency} value={form.currency} onChange={(e) => edit({ currency: e.target.value })} className={selectClass}>
              {/* A row's currency the form does not offer stays choosable while it is edited. */}
              {!(RECEIPT_CURRENCIES as readonly string[]).includes(form.currency) && <option value={form.currency}>{form.currency}</option>}
              {RECEIPT_CURRENCIES.map((c) => (
                <option key={c} value={c}>
                  {c}
                </option>
              ))}
            </select>
          </div>
          <label className={fieldClass}>
            {t('receipt.form.receiptDate')}
            <DateField value={form.receiptDate} onChange={(value) => edit({ receiptDate: value })} />
          </label>
          <div className={fieldClass}>
            <label htmlFor={ids.source}>{t('receipt.form.source')}</label>
            <select id={ids.source} value={form.source} onChange={(e) => edit({ source: e.target.value })} className={selectClass}>
              {RECEIPT_SOURCES.map((s) => (
                <option key={s.value} value={s.value}>
                  {t(`receipt.source.${s.key}`)}
                </option>
              ))}
            </select>
          </div>
          <label className={fieldClass}>
            {t('receipt.form.shop')}
            <Input value={form.shopId} onChange={(e) => edit({ shopId: e.target.value })} />
          </label>
          <label className={fieldClass}>
            {t('receipt.form.settlementId')}
            <Input value={form.settlementId} onChange={(e) => edit({ settlementId: e.target.value })} />
          </label>
          <label className={`${fieldClass} col-span-2`}>
            {t('receipt.form.remark')}
            <Textarea value={form.remark} onChange={(e) => edit({ remark: e.target.value })} />
          </label>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button disabled={pending} onClick={handleSave}>
            {pending && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
