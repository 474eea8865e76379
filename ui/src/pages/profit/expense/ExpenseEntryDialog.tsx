import { useTranslation } from 'react-i18next';
import { JournalEntryDialog } from '@/components/journal/JournalEntryDialog';
import type { ExpenseBook } from './useExpenseBook';

export interface ExpenseEntryDialogProps {
  book: ExpenseBook;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** A manual entry against any item, built-in ones included; the service books it on the default account. */
export function ExpenseEntryDialog({ book, open, onOpenChange }: ExpenseEntryDialogProps) {
  const { t } = useTranslation('profit');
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
      onConfirm={book.record}
    />
  );
}
