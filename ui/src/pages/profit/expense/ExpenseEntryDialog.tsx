import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { JournalEntryDialog } from '@/components/journal/JournalEntryDialog';
import { CustomFeeFields, NO_COST_TARGET, costFields, type CostTarget } from './CustomFeeFields';
import type { ExpenseBook } from './useExpenseBook';

export interface ExpenseEntryDialogProps {
  book: ExpenseBook;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** A manual entry against any item, built-in ones included; the service books it on the default account. */
export function ExpenseEntryDialog({ book, open, onOpenChange }: ExpenseEntryDialogProps) {
  const { t } = useTranslation('profit');
  const [target, setTarget] = useState<CostTarget>(NO_COST_TARGET);
  const [wasOpen, setWasOpen] = useState(open);
  // Each opening starts without a cost target, as the dialog's own form starts fresh.
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setTarget(NO_COST_TARGET);
  }
  const texts = {
    title: t('expense.recordModal.title'),
    feeType: t('expense.recordModal.feeType'),
    income: t('expense.recordModal.income'),
    expense: t('expense.recordModal.expense'),
    project: t('expense.recordModal.project'),
    projectPlaceholder: t('expense.recordModal.projectPlaceholder'),
    amount: t('expense.recordModal.amount'),
    amountPlaceholder: t('expense.recordModal.amountPlaceholder'),
    remark: t('expense.recordModal.remark'),
    remarkPlaceholder: t('expense.recordModal.remarkPlaceholder'),
    cancel: t('expense.recordModal.cancel'),
    confirm: t('expense.recordModal.confirm'),
  };
  return (
    <JournalEntryDialog
      open={open}
      onOpenChange={onOpenChange}
      items={book.items}
      texts={texts}
      problemText={(problem) => t(`expense.toast.${problem}`)}
      needsAccount={false}
      sending={book.recording}
      onConfirm={(entry, onDone) => {
        const cost = costFields(target);
        // The service refuses it too; said here, the dialog keeps what was typed.
        if (cost.finItemId && !cost.sku && !cost.storeId) return void showError(null, t('expense.toast.customFeeTarget'));
        book.record({ ...entry, ...cost }, onDone);
      }}
    >
      <CustomFeeFields items={book.customFeeItems} value={target} onChange={setTarget} />
    </JournalEntryDialog>
  );
}
