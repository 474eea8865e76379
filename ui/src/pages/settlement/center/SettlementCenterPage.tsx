import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';
import { PageHeader } from '@/components/PageHeader';
import { BoardTab } from './BoardTab';
import { SettlementsTab, settlementTabOpeningOf } from './SettlementsTab';
import { SummaryTab } from './SummaryTab';
import { TransactionsTab } from './TransactionsTab';

type Tab = 'overview' | 'summary' | 'transactions' | 'settlements';
const TABS: Tab[] = ['overview', 'summary', 'transactions', 'settlements'];

/**
 * Amazon settlements three ways (the monthly board, a summary by a dimension, the single
 * transactions) and, in a fourth tab, each settlement with the voucher it was posted as. Only the
 * chosen tab exists: leaving one discards its filters and rows.
 */
export function SettlementCenterPage() {
  const { t } = useTranslation('settlement');
  const opening = settlementTabOpeningOf(useLocation().state);
  // Opened from elsewhere to post a month's settlements: straight to their tab, filtered.
  const [tab, setTab] = useState<Tab>(opening ? 'settlements' : 'overview');
  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('title')} description={t('description')} />
      <div role="tablist" aria-label={t('tabAria')} className="flex w-fit rounded-lg bg-default-100 p-0.5 text-sm">
        {TABS.map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            id={`settlement-tab-${id}`}
            aria-selected={tab === id}
            aria-controls={`settlement-panel-${id}`}
            onClick={() => setTab(id)}
            className={tab === id ? 'rounded-md bg-content1 px-4 py-1.5 font-medium shadow-sm' : 'px-4 py-1.5 text-default-500'}
          >
            {t(`tabs.${id}`)}
          </button>
        ))}
      </div>
      <section role="tabpanel" id={`settlement-panel-${tab}`} aria-labelledby={`settlement-tab-${tab}`} className="rounded-2xl border border-divider bg-content1 p-4">
        {tab === 'overview' && <BoardTab />}
        {tab === 'summary' && <SummaryTab />}
        {tab === 'transactions' && <TransactionsTab />}
        {tab === 'settlements' && <SettlementsTab opening={opening} />}
      </section>
    </div>
  );
}
