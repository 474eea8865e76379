import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { useStoredWord } from '@/core/i18n/storedWords';
import { fundsApi, type PaymentMethod } from '../fundsApi';
import { fundsKeys } from '../fundsKeys';
import { moveMethod, numbered } from './accountRules';

export interface PayMethodOrderDialogProps {
  methods: PaymentMethod[];
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** After a saved order: the page returns to the total card. */
  onSaved: () => void;
}

/** The payment methods in order, moved one step at a time and saved as a whole. */
export function PayMethodOrderDialog({ methods, open, onOpenChange, onSaved }: PayMethodOrderDialogProps) {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  const orgId = useOrgId();
  const client = useQueryClient();
  const [rows, setRows] = useState<PaymentMethod[]>([]);
  const [wasOpen, setWasOpen] = useState(false);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setRows(numbered(methods));
  }
  const save = useExclusiveMutation({
    mutationKey: [...fundsKeys.accounts(orgId), 'methodOrder'],
    mutationFn: (order: PaymentMethod[]) => fundsApi.accounts.saveMethodOrder(order.map(({ id, name, findex }) => ({ id, name, findex }))),
  });
  const handleSave = () =>
    save.run(rows, {
      onSuccess: async () => {
        showSuccess(t('account.toast.saveSuccess'));
        onOpenChange(false);
        onSaved();
        await client.invalidateQueries({ queryKey: fundsKeys.accounts(orgId) });
      },
      onError: (error) => showError(error),
    });
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('account.payIdxModal.title')}</DialogTitle>
        </DialogHeader>
        <div className="flex justify-between px-1 text-xs text-default-500">
          <span>{t('account.payIdxModal.payMethod')}</span>
          <span>{t('account.payIdxModal.order')}</span>
        </div>
        <ol className="flex flex-col gap-1">
          {rows.map((m, i) => (
            <li key={m.id} className="flex items-center gap-2 rounded-lg border border-divider px-3 py-1.5 text-sm">
              <span className="flex-1">{word(m.name)}</span>
              <span className="w-6 text-center tabular-nums">{m.findex}</span>
              <Button size="sm" variant="ghost" aria-label={t('account.payIdxModal.moveUp')} disabled={i === 0} onClick={() => setRows(moveMethod(rows, i, -1))}>
                ↑
              </Button>
              <Button size="sm" variant="ghost" aria-label={t('account.payIdxModal.moveDown')} disabled={i === rows.length - 1} onClick={() => setRows(moveMethod(rows, i, 1))}>
                ↓
              </Button>
            </li>
          ))}
        </ol>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('common.cancel')}
          </Button>
          <Button disabled={save.pending} onClick={handleSave}>
            {t('common.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
