import { Loader2 } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import { DateField } from '@/components/dateField/DateField';
import { newRecordForm, recordBody, recordProblem, type RecordForm } from './platformForms';
import type { PaymentPlatforms } from './usePaymentPlatforms';

export interface RecordDialogProps {
  platforms: PaymentPlatforms;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

const fieldClass = 'flex flex-col gap-1.5 text-sm text-default-600';
const selectClass = 'h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';

/** Adds a fund record to one of the summary's accounts; records are never edited. */
export function RecordDialog({ platforms, open, onOpenChange }: RecordDialogProps) {
  const { t } = useTranslation('analysis');
  const accounts = platforms.summary.accounts;
  const [form, setForm] = useState<RecordForm>(() => newRecordForm(accounts));
  const [wasOpen, setWasOpen] = useState(false);
  const ids = { account: useId(), status: useId() };
  // Each opening starts afresh, posted today on this computer's calendar.
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setForm(newRecordForm(accounts));
  }
  const edit = (change: Partial<RecordForm>) => setForm((current) => ({ ...current, ...change }));

  const handleSave = () => {
    const problem = recordProblem(form, accounts);
    if (problem) return void showError(null, t(`paymentPlatform.record.form.${problem}`));
    platforms.saveRecord(recordBody(form, accounts), () => onOpenChange(false));
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('paymentPlatform.record.form.createTitle')}</DialogTitle>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-4">
          <div className={`${fieldClass} col-span-2`}>
            <label htmlFor={ids.account}>{t('paymentPlatform.record.form.accountId')}</label>
            <select id={ids.account} value={form.accountId} onChange={(e) => edit({ accountId: e.target.value })} className={selectClass}>
              {accounts.map((a) => (
                <option key={a.id} value={a.id}>
                  {`${a.platform} - ${a.accountName}`}
                </option>
              ))}
            </select>
          </div>
          <label className={fieldClass}>
            {t('paymentPlatform.record.form.recordNo')}
            <Input value={form.recordNo} onChange={(e) => edit({ recordNo: e.target.value })} />
          </label>
          <label className={fieldClass}>
            {t('paymentPlatform.record.form.amount')}
            <Input type="number" inputMode="decimal" value={form.amount} onChange={(e) => edit({ amount: e.target.value })} />
          </label>
          <label className={fieldClass}>
            {t('paymentPlatform.record.form.postedAt')}
            <DateField value={form.postedAt} onChange={(value) => edit({ postedAt: value })} />
          </label>
          <div className={fieldClass}>
            <label htmlFor={ids.status}>{t('paymentPlatform.record.form.reconcileStatus')}</label>
            <select id={ids.status} value={form.reconcileStatus} onChange={(e) => edit({ reconcileStatus: e.target.value })} className={selectClass}>
              <option value="unmatched">{t('paymentPlatform.record.reconcile.unmatched')}</option>
              <option value="matched">{t('paymentPlatform.record.reconcile.matched')}</option>
            </select>
          </div>
          <label className={`${fieldClass} col-span-2`}>
            {t('paymentPlatform.record.form.remark')}
            <Textarea value={form.remark} onChange={(e) => edit({ remark: e.target.value })} />
          </label>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('paymentPlatform.record.form.cancel')}
          </Button>
          <Button disabled={platforms.recordPending} onClick={handleSave}>
            {platforms.recordPending && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('paymentPlatform.record.form.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
