import { Plus } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useLocation } from 'react-router';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { formatAmount } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { documentOpeningOf } from '@/pages/accounting/vouchers/documentLink';
import type { PlatformAccount } from '../fundsApi';
import { AccountDialog } from './AccountDialog';
import { accountColumns, recordColumns } from './platformColumns';
import { RecordDialog } from './RecordDialog';
import { usePaymentPlatforms } from './usePaymentPlatforms';

type Tab = 'accounts' | 'records';
type OpenDialog = 'account' | 'record' | null;

/** Accounts on collection platforms and the money recorded on them, with the totals in US dollars. */
export function PaymentPlatformPage() {
  const { t } = useTranslation('analysis');
  const platforms = usePaymentPlatforms();
  // Opened from a payout's voucher: the records, where the payout is.
  const location = useLocation();
  const [tab, setTab] = useState<Tab>(() => (documentOpeningOf(location.state, 'platform') ? 'records' : 'accounts'));
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [editing, setEditing] = useState<PlatformAccount | null>(null);
  const { summary } = platforms;

  const accountCols = accountColumns(t, {
    onEdit: (account) => {
      setEditing(account);
      setDialog('account');
    },
    onDelete: (account) => platforms.deleteAccount(account.id),
    deleting: platforms.accountPending,
  });
  const recordCols = useMemo(() => recordColumns(t), [t]);

  const cards = [
    { label: t('paymentPlatform.summary.totalBalance'), value: formatAmount(summary.totalBalance, 'USD') },
    { label: t('paymentPlatform.summary.recordTotal'), value: formatAmount(summary.recordTotal, 'USD') },
    { label: t('paymentPlatform.summary.matched'), value: formatNumber(summary.matchedCount) },
    { label: t('paymentPlatform.summary.unmatched'), value: formatNumber(summary.unmatchedCount) },
  ];
  const tabs: { id: Tab; label: string }[] = [
    { id: 'accounts', label: t('paymentPlatform.account.tab') },
    { id: 'records', label: t('paymentPlatform.record.tab') },
  ];

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('paymentPlatform.title')} description={t('paymentPlatform.description')} />
      <section className="flex flex-col gap-2">
        <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
          {cards.map((card) => (
            <div key={card.label} role="group" aria-label={card.label} className="rounded-2xl border border-divider bg-content1 p-4">
              <p className="text-sm text-default-500">{card.label}</p>
              <p className="mt-2 text-2xl font-semibold tabular-nums text-foreground">{card.value}</p>
            </div>
          ))}
        </div>
        {summary.unconvertedCurrencies.length > 0 && (
          <p role="note" className="text-xs text-warning">
            {t('paymentPlatform.summary.unconverted', { currencies: summary.unconvertedCurrencies.join(', ') })}
          </p>
        )}
      </section>
      <section className="rounded-2xl border border-divider bg-content1 p-4">
        <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
          <div role="tablist" aria-label={t('paymentPlatform.tabAria')} className="flex rounded-lg bg-default-100 p-0.5 text-sm">
            {tabs.map(({ id, label }) => (
              <button
                key={id}
                type="button"
                role="tab"
                id={`platform-tab-${id}`}
                aria-selected={tab === id}
                aria-controls={`platform-panel-${id}`}
                onClick={() => setTab(id)}
                className={tab === id ? 'rounded-md bg-content1 px-4 py-1.5 font-medium shadow-sm' : 'px-4 py-1.5 text-default-500'}
              >
                {label}
              </button>
            ))}
          </div>
          {tab === 'accounts' ? (
            <Button
              size="sm"
              onClick={() => {
                setEditing(null);
                setDialog('account');
              }}
            >
              <Plus className="size-4" aria-hidden />
              {t('paymentPlatform.account.form.createTitle')}
            </Button>
          ) : (
            <Button size="sm" onClick={() => setDialog('record')}>
              <Plus className="size-4" aria-hidden />
              {t('paymentPlatform.record.form.createTitle')}
            </Button>
          )}
        </div>
        <div role="tabpanel" id={`platform-panel-${tab}`} aria-labelledby={`platform-tab-${tab}`}>
          {platforms.loading ? (
            <div className="flex h-48 items-center justify-center text-default-500" role="status" aria-busy>
              <Spinner className="size-6" />
            </div>
          ) : tab === 'accounts' ? (
            <DataTable columns={accountCols} rows={platforms.accounts} emptyText={t('paymentPlatform.account.empty')} ariaLabel={t('paymentPlatform.account.tab')} />
          ) : (
            <DataTable columns={recordCols} rows={platforms.records} emptyText={t('paymentPlatform.record.empty')} ariaLabel={t('paymentPlatform.record.tab')} />
          )}
        </div>
      </section>
      <AccountDialog platforms={platforms} editing={editing} open={dialog === 'account'} onOpenChange={(open) => setDialog(open ? 'account' : null)} />
      <RecordDialog platforms={platforms} open={dialog === 'record'} onOpenChange={(open) => setDialog(open ? 'record' : null)} />
    </div>
  );
}
