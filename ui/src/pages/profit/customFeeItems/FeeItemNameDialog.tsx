import { Loader2 } from 'lucide-react';
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { MAX_FEE_ITEM_NAME } from './customFeeItemRules';
import type { CustomFeeItems } from './useCustomFeeItems';

/** Adds an item or renames one: a single name field of at most ten characters. */
export function FeeItemNameDialog({ items }: { items: CustomFeeItems }) {
  const { t } = useTranslation('profit');
  const nameId = useId();
  const helpId = useId();
  const { edited } = items;
  return (
    <Dialog open={edited !== null} onOpenChange={(open) => !open && items.closeDialog()}>
      <DialogContent aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(edited?.id ? 'customFeeItems.modalEditTitle' : 'customFeeItems.modalAddTitle')}</DialogTitle>
        </DialogHeader>
        <form
          className="flex flex-col gap-1.5"
          onSubmit={(e) => {
            e.preventDefault();
            void items.save();
          }}
        >
          <label htmlFor={nameId} className="text-sm text-default-600">
            {t('customFeeItems.nameLabel')}
          </label>
          <Input
            id={nameId}
            autoFocus
            maxLength={MAX_FEE_ITEM_NAME}
            aria-describedby={helpId}
            placeholder={t('customFeeItems.namePlaceholder')}
            value={edited?.name ?? ''}
            onChange={(e) => items.editName(e.target.value)}
          />
          <p id={helpId} className="text-xs text-default-500">
            {t('customFeeItems.nameDescription')}
          </p>
        </form>
        <DialogFooter>
          <Button variant="outline" onClick={items.closeDialog}>
            {t('customFeeItems.cancelBtn')}
          </Button>
          <Button disabled={items.saving || !edited?.name.trim()} onClick={() => void items.save()}>
            {items.saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('customFeeItems.saveBtn')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
