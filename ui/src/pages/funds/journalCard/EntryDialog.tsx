import { useTranslation } from 'react-i18next';
import { JournalEntryDialog } from '@/components/journal/JournalEntryDialog';
import type { Journal } from './useJournal';

export interface EntryDialogProps {
  journal: Journal;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** The small dialog of a manual posting on the journal's account. */
export function EntryDialog({ journal, open, onOpenChange }: EntryDialogProps) {
  const { t } = useTranslation('funds');
  const texts = {
    title: t('common.record.title'),
    feeType: t('common.record.feeType'),
    income: t('common.record.income'),
    expense: t('common.record.expense'),
    project: t('common.record.project'),
    amount: t('common.record.amount'),
    remark: t('common.record.remark'),
    cancel: t('common.cancel'),
    confirm: t('common.confirm'),
  };
  return (
    <JournalEntryDialog
      open={open}
      onOpenChange={onOpenChange}
      items={journal.projects}
      texts={texts}
      problemText={(problem) => t(`common.toast.${problem}`)}
      accountId={journal.accountId}
      sending={journal.posting}
      onConfirm={(entry, onDone) => journal.post({ ...entry, acct: journal.accountId ?? '' }, onDone)}
    />
  );
}
