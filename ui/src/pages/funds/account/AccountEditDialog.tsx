import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { useStoredWord } from '@/core/i18n/storedWords';
import type { FundAccount } from '../fundsApi';
import type { Accounts } from './useAccounts';

export interface AccountEditDialogProps {
  accounts: Accounts;
  /** The account renamed; null adds one. */
  editing: FundAccount | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** Add an account (name and payment method) or rename one (name only). */
export function AccountEditDialog({ accounts, editing, open, onOpenChange }: AccountEditDialogProps) {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  const [name, setName] = useState('');
  const [method, setMethod] = useState('');
  const [wasOpen, setWasOpen] = useState(false);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) {
      setName(editing?.name ?? '');
      setMethod(accounts.methods[0]?.id ?? '');
    }
  }
  const handleConfirm = () => {
    if (!name.trim()) return void showError(null, t('account.toast.nameRequired'));
    const close = () => onOpenChange(false);
    if (editing) accounts.run({ kind: 'rename', id: editing.id, name, paymeth: editing.paymeth }, close);
    else accounts.run({ kind: 'add', name, paymeth: method }, close);
  };
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(editing ? 'account.editModal.renameTitle' : 'account.editModal.createTitle')}</DialogTitle>
        </DialogHeader>
        <label className="flex flex-col gap-1.5 text-sm text-default-600">
          <span>
            {t('account.editModal.name')}
            <span className="ml-0.5 text-danger">*</span>
          </span>
          <Input value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        {!editing && (
          <fieldset className="flex flex-col gap-1.5">
            <legend className="mb-1 text-sm text-default-600">{t('account.editModal.accountType')}</legend>
            <div role="radiogroup" className="flex flex-wrap gap-3">
              {accounts.methods.map((m) => (
                <label key={m.id} className="flex items-center gap-1.5 text-sm">
                  <input type="radio" name="paymeth" checked={method === m.id} onChange={() => setMethod(m.id)} />
                  {word(m.name)}
                </label>
              ))}
            </div>
          </fieldset>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('common.cancel')}
          </Button>
          <Button disabled={accounts.pending} onClick={handleConfirm}>
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
