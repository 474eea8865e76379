import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { FeeItemsEditor } from '@/components/feeItems/FeeItemsEditor';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { useOrgId } from '@/core/auth/useOrgId';
import { expenseApi } from './expenseApi';
import type { ExpenseBook } from './useExpenseBook';

export interface FeeItemsDrawerProps {
  book: ExpenseBook;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

const calls = { add: expenseApi.addItem, rename: expenseApi.renameItem, remove: expenseApi.removeItem };

/** The user's own income/expense items in a side drawer; every change reads the page's item list again. */
export function FeeItemsDrawer({ book, open, onOpenChange }: FeeItemsDrawerProps) {
  const { t } = useTranslation('profit');
  const orgId = useOrgId();
  const items = useQuery({
    queryKey: ['profit', orgId, 'expense', 'manageItems'],
    queryFn: ({ signal }) => expenseApi.items(signal),
    enabled: open,
    refetchOnMount: 'always',
    retry: false,
  });
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        aria-describedby={undefined}
        className="top-0 right-0 left-auto flex h-full w-full max-w-md translate-x-0 translate-y-0 flex-col rounded-none rounded-l-2xl"
      >
        <DialogHeader>
          <DialogTitle>{t('expense.feeMgr.title')}</DialogTitle>
        </DialogHeader>
        <div className="min-h-0 flex-1 overflow-y-auto">
          <FeeItemsEditor
            items={open ? (items.isError ? [] : items.data) : undefined}
            loading={items.isFetching}
            calls={calls}
            onChanged={book.reloadItems}
            labels={{
              addFeeType: t('expense.feeMgr.addFeeType'),
              empty: t('expense.feeMgr.empty'),
              loading: t('common.loading'),
              colName: t('expense.feeMgr.colName'),
              colActions: t('expense.feeMgr.colActions'),
              nameAria: t('expense.feeMgr.colName'),
              namePlaceholder: t('expense.feeMgr.namePlaceholder'),
              save: t('expense.feeMgr.save'),
              cancel: t('expense.feeMgr.cancel'),
              edit: t('expense.feeMgr.edit'),
              delete: t('expense.feeMgr.delete'),
              unsavedRecord: t('expense.toast.unsavedRecord'),
              nameRequired: t('expense.toast.feeProjectRequired'),
              modifySuccess: t('expense.toast.modifySuccess'),
              addSuccess: t('expense.toast.addSuccess'),
              deleteSuccess: t('expense.toast.deleteSuccess'),
              saveFailed: t('expense.toast.saveFailed'),
              deleteFailed: t('expense.toast.deleteFailed'),
            }}
          />
        </div>
        <div className="flex justify-end">
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('expense.feeMgr.close')}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
