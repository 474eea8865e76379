import { Loader2 } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import type { PlatformAccount } from '../fundsApi';
import { accountBody, accountFormOf, accountProblem, newAccountForm, PLATFORMS, type AccountForm } from './platformForms';
import type { PaymentPlatforms } from './usePaymentPlatforms';

export interface AccountDialogProps {
  platforms: PaymentPlatforms;
  /** The account edited; null creates one. */
  editing: PlatformAccount | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

const fieldClass = 'flex flex-col gap-1.5 text-sm text-default-600';

/** Creates or edits a platform account; the status is not edited here and an edited account keeps its own. */
export function AccountDialog({ platforms, editing, open, onOpenChange }: AccountDialogProps) {
  const { t } = useTranslation('analysis');
  const [form, setForm] = useState<AccountForm>(newAccountForm);
  const [wasOpen, setWasOpen] = useState(false);
  const platformId = useId();
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setForm(editing ? accountFormOf(editing) : newAccountForm());
  }
  const edit = (change: Partial<AccountForm>) => setForm((current) => ({ ...current, ...change }));

  const handleSave = () => {
    const problem = accountProblem(form);
    if (problem) return void showError(null, t(`paymentPlatform.account.form.${problem}`));
    platforms.saveAccount(accountBody(form, editing?.id), () => onOpenChange(false));
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(editing ? 'paymentPlatform.account.form.editTitle' : 'paymentPlatform.account.form.createTitle')}</DialogTitle>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-4">
          <div className={fieldClass}>
            <label htmlFor={platformId}>{t('paymentPlatform.account.form.platform')}</label>
            <select
              id={platformId}
              value={form.platform}
              onChange={(e) => edit({ platform: e.target.value })}
              className="h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground"
            >
              {PLATFORMS.map((p) => (
                <option key={p} value={p}>
                  {t(`paymentPlatform.account.platforms.${p}`)}
                </option>
              ))}
            </select>
          </div>
          <label className={fieldClass}>
            <span>
              {t('paymentPlatform.account.form.accountName')}
              <span className="ml-0.5 text-danger">*</span>
            </span>
            <Input value={form.accountName} onChange={(e) => edit({ accountName: e.target.value })} />
          </label>
          <label className={fieldClass}>
            {t('paymentPlatform.account.form.accountNo')}
            <Input value={form.accountNo} onChange={(e) => edit({ accountNo: e.target.value })} />
          </label>
          <label className={fieldClass}>
            {t('paymentPlatform.account.form.currency')}
            <Input value={form.currency} onChange={(e) => edit({ currency: e.target.value })} />
          </label>
          <label className={`${fieldClass} col-span-2`}>
            {t('paymentPlatform.account.form.balance')}
            <Input type="number" inputMode="decimal" value={form.balance} onChange={(e) => edit({ balance: e.target.value })} />
          </label>
          <label className={`${fieldClass} col-span-2`}>
            {t('paymentPlatform.account.form.remark')}
            <Textarea value={form.remark} onChange={(e) => edit({ remark: e.target.value })} />
          </label>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('paymentPlatform.account.form.cancel')}
          </Button>
          <Button disabled={platforms.accountPending} onClick={handleSave}>
            {platforms.accountPending && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('paymentPlatform.account.form.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
