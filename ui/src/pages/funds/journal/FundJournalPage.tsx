import { Download, NotebookPen } from 'lucide-react';
import { useState } from 'react';
import { useLocation } from 'react-router';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { PageHeader } from '@/components/PageHeader';
import { AccountPicker } from '@/components/pickers/AccountPicker';
import { documentOpeningOf } from '@/pages/accounting/vouchers/documentLink';
import { Button } from '@/components/ui/Button';
import { EntryDialog } from '../journalCard/EntryDialog';
import { JournalCard } from '../journalCard/JournalCard';
import { useJournal } from '../journalCard/useJournal';

/** The fund journal: money in and out per day with the running balance, over one account or all. */
export function FundJournalPage() {
  const { t } = useTranslation('funds');
  const location = useLocation();
  // Opened from a voucher: the entry's account at the entry's day.
  const [opening] = useState(() => documentOpeningOf(location.state, 'journal'));
  const [accountId, setAccountId] = useState<string | null>(opening?.accountId ?? null);
  const [entryOpen, setEntryOpen] = useState(false);
  const journal = useJournal(accountId, { initialFilters: opening?.day ? { fromDate: opening.day, toDate: opening.day } : {} });

  const handleRecord = () => {
    if (!accountId) return void showError(null, t('common.toast.selectAccount'));
    setEntryOpen(true);
  };

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('journal.title')}
        description={t('journal.description')}
        actions={
          <>
            <Button disabled={!accountId} onClick={handleRecord}>
              <NotebookPen className="size-4" aria-hidden />
              {t('journal.actions.record')}
            </Button>
            <Button variant="ghost" disabled={journal.exportPending} onClick={journal.exportList}>
              <Download className="size-4" aria-hidden />
              {t('journal.actions.export')}
            </Button>
          </>
        }
      />
      <JournalCard
        journal={journal}
        leading={<AccountPicker size="sm" className="w-56" label={t('common.filters.account')} placeholder={t('common.filters.account')} value={accountId} onChange={(id) => setAccountId(id)} />}
      />
      <EntryDialog journal={journal} open={entryOpen} onOpenChange={setEntryOpen} />
    </div>
  );
}
