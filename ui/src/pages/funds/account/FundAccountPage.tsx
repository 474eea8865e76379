import { Download, ListOrdered, NotebookPen, Tags } from 'lucide-react';
import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import type { FundAccount } from '../fundsApi';
import { EntryDialog } from '../journalCard/EntryDialog';
import { JournalCard } from '../journalCard/JournalCard';
import { useJournal } from '../journalCard/useJournal';
import { AccountCards } from './AccountCards';
import { AccountEditDialog } from './AccountEditDialog';
import { DeletedAccountsDialog } from './DeletedAccountsDialog';
import { FeeItemsDialog } from './FeeItemsDialog';
import { PayMethodOrderDialog } from './PayMethodOrderDialog';
import { StatisticsCard } from './StatisticsCard';
import { useAccounts } from './useAccounts';

type OpenDialog = 'entry' | 'edit' | 'deleted' | 'order' | 'fees' | null;

/** The fund accounts as cards with their balances, the statistics of the chosen one and its journal. */
export function FundAccountPage() {
  const { t } = useTranslation('funds');
  const accounts = useAccounts();
  const [chosen, setChosen] = useState('');
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [editing, setEditing] = useState<FundAccount | null>(null);
  const reloadAccounts = useCallback(() => void accounts.reload(), [accounts]);
  const journal = useJournal(chosen || null, { onChanged: reloadAccounts });
  const openDialog = (which: OpenDialog) => (open: boolean) => setDialog(open ? which : null);

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('account.title')}
        description={t('account.description')}
        actions={
          <>
            <Button variant="ghost" onClick={() => setDialog('order')}>
              <ListOrdered className="size-4" aria-hidden />
              {t('account.actions.payMethodOrder')}
            </Button>
            <Button variant="ghost" onClick={() => setDialog('fees')}>
              <Tags className="size-4" aria-hidden />
              {t('account.actions.feeProjectManage')}
            </Button>
          </>
        }
      />
      <section aria-label={t('account.myAccounts')} className="rounded-2xl border border-divider bg-content1 p-4">
        <div className="mb-3 flex items-center justify-between">
          <h2 className="text-base font-semibold">{t('account.myAccounts')}</h2>
          <Button size="sm" variant="secondary" onClick={() => setDialog('deleted')}>
            {t('account.viewDeleted')}
          </Button>
        </div>
        <AccountCards
          accounts={accounts.accounts}
          loading={accounts.loading}
          chosen={chosen}
          onChoose={setChosen}
          onAdd={() => {
            setEditing(null);
            setDialog('edit');
          }}
          onRename={(account) => {
            setEditing(account);
            setDialog('edit');
          }}
          onToggleDefault={(account) => accounts.run({ kind: account.isdefault ? 'unsetDefault' : 'setDefault', id: account.id })}
          onDelete={(account) => accounts.run({ kind: 'remove', id: account.id }, () => account.id === chosen && setChosen(''))}
        />
      </section>
      <StatisticsCard accountId={chosen} />
      <JournalCard
        journal={journal}
        leading={
          <>
            <Button size="sm" disabled={!chosen} onClick={() => setDialog('entry')}>
              <NotebookPen className="size-4" aria-hidden />
              {t(chosen ? 'account.record' : 'account.recordNeedAccount')}
            </Button>
            <Button size="sm" variant="ghost" disabled={journal.exportPending} onClick={journal.exportList}>
              <Download className="size-4" aria-hidden />
              {t('common.export')}
            </Button>
          </>
        }
      />
      <EntryDialog journal={journal} open={dialog === 'entry'} onOpenChange={openDialog('entry')} />
      <AccountEditDialog accounts={accounts} editing={editing} open={dialog === 'edit'} onOpenChange={openDialog('edit')} />
      <DeletedAccountsDialog accounts={accounts} open={dialog === 'deleted'} onOpenChange={openDialog('deleted')} />
      <PayMethodOrderDialog methods={accounts.methods} open={dialog === 'order'} onOpenChange={openDialog('order')} onSaved={() => setChosen('')} />
      <FeeItemsDialog open={dialog === 'fees'} onOpenChange={openDialog('fees')} />
    </div>
  );
}
