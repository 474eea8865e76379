import { useQuery } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { useOrgId } from '@/core/auth/useOrgId';
import { useStoredWord } from '@/core/i18n/storedWords';
import { fundsApi } from '../fundsApi';
import { fundsKeys } from '../fundsKeys';
import type { Accounts } from './useAccounts';

/** The deleted (archived) accounts, each with its restore button. */
export function DeletedAccountsDialog({ accounts, open, onOpenChange }: { accounts: Accounts; open: boolean; onOpenChange: (open: boolean) => void }) {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  const orgId = useOrgId();
  const deleted = useQuery({
    queryKey: [...fundsKeys.accounts(orgId), 'archived'],
    queryFn: ({ signal }) => fundsApi.accounts.archived(signal),
    enabled: open,
    refetchOnMount: 'always',
  });
  const rows = deleted.data ?? [];
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-lg" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('account.deletedModal.title')}</DialogTitle>
        </DialogHeader>
        {deleted.isFetching ? (
          <p role="status" className="text-sm text-default-500">{t('common.loading')}</p>
        ) : rows.length === 0 ? (
          <p className="text-sm text-default-500">{t('account.deletedModal.empty')}</p>
        ) : (
          <table className="w-full text-sm">
            <thead className="text-left text-xs text-default-500">
              <tr>
                <th className="py-1 font-medium">{t('account.deletedModal.colType')}</th>
                <th className="py-1 font-medium">{t('account.deletedModal.colName')}</th>
                <th className="py-1 font-medium">{t('account.deletedModal.colActions')}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((a) => (
                <tr key={a.id} className="border-t border-divider">
                  <td className="py-1.5">{word(a.paymethName) || t('common.dash')}</td>
                  <td className="py-1.5">{a.name}</td>
                  <td className="py-1.5">
                    <Button size="sm" variant="link" disabled={accounts.pending} onClick={() => accounts.run({ kind: 'restore', id: a.id }, () => onOpenChange(false))}>
                      {t('account.deletedModal.recover')}
                    </Button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('common.cancel')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
