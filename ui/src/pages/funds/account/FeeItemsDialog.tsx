import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { FeeItemsEditor } from '@/components/feeItems/FeeItemsEditor';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { useOrgId } from '@/core/auth/useOrgId';
import { fundsApi } from '../fundsApi';
import { fundsKeys } from '../fundsKeys';

/** The user's own fee items (built-in ones are not shown): add, rename, remove. */
export function FeeItemsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { t } = useTranslation('funds');
  const orgId = useOrgId();
  const client = useQueryClient();
  const items = useQuery({
    queryKey: [...fundsKeys.projects(orgId), 'manage'],
    queryFn: ({ signal }) => fundsApi.feeItems.list(signal),
    enabled: open,
    refetchOnMount: 'always',
  });
  useEffect(() => {
    if (items.error) showError(items.error);
  }, [items.error]);

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('account.feeModal.title')}</DialogTitle>
        </DialogHeader>
        <FeeItemsEditor
          items={open ? items.data : undefined}
          loading={items.isFetching}
          calls={fundsApi.feeItems}
          onChanged={() => client.invalidateQueries({ queryKey: fundsKeys.projects(orgId), exact: true })}
          labels={{
            addFeeType: t('account.feeModal.addFeeType'),
            empty: t('account.feeModal.empty'),
            loading: t('common.loading'),
            colName: t('account.feeModal.colName'),
            colActions: t('account.feeModal.colActions'),
            nameAria: t('account.feeModal.feeNameAria'),
            namePlaceholder: t('account.feeModal.feeNamePlaceholder'),
            save: t('common.save'),
            cancel: t('common.cancel'),
            edit: t('common.edit'),
            delete: t('common.delete'),
            unsavedRecord: t('account.toast.unsavedRecord'),
            nameRequired: t('account.toast.feeProjectRequired'),
            modifySuccess: t('account.toast.modifySuccess'),
            addSuccess: t('account.toast.addSuccess'),
            deleteSuccess: t('account.toast.deleteSuccess'),
          }}
        />
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('common.close')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
