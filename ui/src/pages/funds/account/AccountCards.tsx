import { MoreHorizontal, Plus } from 'lucide-react';
import { DropdownMenu } from 'radix-ui';
import { useTranslation } from 'react-i18next';
import { formatAmount } from '@/components/format/formatAmount';
import { cn } from '@/components/ui/cn';
import { useStoredWord } from '@/core/i18n/storedWords';
import type { FundAccount } from '../fundsApi';
import { BOOK_CURRENCY, balanceOf, otherCurrencyTotals, totalBalance } from './accountRules';

export interface AccountCardsProps {
  accounts: FundAccount[];
  loading: boolean;
  /** '' for the total card. */
  chosen: string;
  onChoose: (id: string) => void;
  onAdd: () => void;
  onRename: (account: FundAccount) => void;
  onToggleDefault: (account: FundAccount) => void;
  onDelete: (account: FundAccount) => void;
}

/** The total card first, one card per account with its menu, and the dashed card that adds one. */
export function AccountCards({ accounts, loading, chosen, onChoose, onAdd, onRename, onToggleDefault, onDelete }: AccountCardsProps) {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  if (loading) return <p role="status" className="text-sm text-default-500">{t('common.loading')}</p>;
  const cards = [{ id: '', name: '', paymethName: t('account.totalAccount'), balance: totalBalance(accounts), isdefault: false } as FundAccount, ...accounts];
  const others = otherCurrencyTotals(accounts);
  return (
    <ul className="grid grid-cols-[repeat(auto-fill,minmax(220px,1fr))] gap-3">
      {cards.map((account) => {
        const selected = account.id === chosen;
        const balance = balanceOf(account.balance);
        return (
          <li key={account.id || 'total'} className="relative">
            <button
              type="button"
              aria-pressed={selected}
              onClick={() => onChoose(account.id)}
              className={cn(
                'flex h-full w-full flex-col gap-1 rounded-xl border p-4 text-left transition-colors',
                selected ? 'border-[#475569] bg-gradient-to-br from-[#475569] to-[#1E293B] text-white' : 'border-divider bg-content1 hover:bg-default-50',
              )}
            >
              <span className="flex items-center gap-2 pr-6 text-sm font-medium">
                {word(account.paymethName) || t('account.accountFallback')}
                {account.isdefault && (
                  <span className="rounded border border-danger px-1 text-[11px] leading-4 text-danger">{t('account.defaultChip')}</span>
                )}
              </span>
              {account.name && <span className={cn('text-xs', selected ? 'text-white/60' : 'text-default-500')}>{account.name}</span>}
              <span className={cn('mt-2 text-xl font-bold tabular-nums', !selected && balance > 0 && 'text-success')}>
                {account.currency && account.currency !== BOOK_CURRENCY ? `${account.currency} ` : '￥'}
                {formatAmount(account.balance ?? 0)}
              </span>
              {!account.id && others.length > 0 && (
                <span className={cn('text-xs', selected ? 'text-white/80' : 'text-warning-600')}>
                  {t('account.otherCurrencies', { list: others.map((o) => `${o.currency} ${formatAmount(o.amount)}`).join(t('account.listSeparator')) })}
                </span>
              )}
              <span className={cn('text-xs', selected ? 'text-white/60' : 'text-default-500')}>{t('account.accountAsset')}</span>
            </button>
            {account.id && (
              <DropdownMenu.Root>
                <DropdownMenu.Trigger
                  aria-label={t('account.menu.label')}
                  className={cn('absolute top-3 right-3 rounded-md p-1', selected ? 'text-white hover:bg-white/10' : 'text-default-500 hover:bg-default-100')}
                >
                  <MoreHorizontal className="size-4" aria-hidden />
                </DropdownMenu.Trigger>
                <DropdownMenu.Portal>
                  <DropdownMenu.Content align="end" className="z-50 min-w-48 rounded-lg border border-divider bg-content1 p-1 text-sm shadow-lg">
                    <DropdownMenu.Item onSelect={() => onToggleDefault(account)} className="cursor-pointer rounded-md px-2 py-1.5 outline-none data-highlighted:bg-default-100">
                      {t(account.isdefault ? 'account.menu.cancelDefault' : 'account.menu.setDefault')}
                    </DropdownMenu.Item>
                    <DropdownMenu.Item onSelect={() => onRename(account)} className="cursor-pointer rounded-md px-2 py-1.5 outline-none data-highlighted:bg-default-100">
                      {t('account.menu.rename')}
                    </DropdownMenu.Item>
                    <DropdownMenu.Item onSelect={() => onDelete(account)} className="cursor-pointer rounded-md px-2 py-1.5 text-danger outline-none data-highlighted:bg-default-100">
                      {t('account.menu.delete')}
                    </DropdownMenu.Item>
                  </DropdownMenu.Content>
                </DropdownMenu.Portal>
              </DropdownMenu.Root>
            )}
          </li>
        );
      })}
      <li>
        <button
          type="button"
          onClick={onAdd}
          className="flex h-full min-h-32 w-full flex-col items-center justify-center gap-1 rounded-xl border border-dashed border-default-300 text-default-500 hover:bg-default-50"
        >
          <Plus className="size-5" aria-hidden />
          {t('account.addAccount')}
        </button>
      </li>
    </ul>
  );
}
