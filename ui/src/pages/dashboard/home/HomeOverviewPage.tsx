import { CalendarDays, FileClock, RefreshCw, Scale, Wallet } from 'lucide-react';
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { formatAmount } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { FigureCard } from './FigureCard';
import { EMPTY_FIGURES } from './homeFigures';
import { recentDayColumns } from './recentDayColumns';
import { useHomeOverview } from './useHomeOverview';

/** The page that opens at sign-in: money in the accounts, this month's net, work waiting in the books, and the latest journal days. */
export function HomeOverviewPage() {
  const { t } = useTranslation('common');
  const overview = useHomeOverview();
  const { accounts, month, draftVouchers, periods, failed } = overview.figures ?? EMPTY_FIGURES;
  const loading = overview.figuresLoading;
  const recentTitleId = useId();

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('dashboard.title')}
        description={t('dashboard.description')}
        actions={
          <Button variant="outline" onClick={overview.refresh}>
            {overview.loading ? <Spinner /> : <RefreshCw className="size-4" aria-hidden />}
            {t('dashboard.refresh')}
          </Button>
        }
      />
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-4">
        <FigureCard
          icon={Wallet}
          label={t('dashboard.cards.accountTotal')}
          value={formatAmount(accounts.total, 'CNY')}
          hint={t('dashboard.cards.accountTotalHint', { count: accounts.count })}
          loading={loading}
          failed={failed.accounts}
        />
        <FigureCard
          icon={Scale}
          label={t('dashboard.cards.monthNet')}
          value={formatAmount(month.net, 'CNY')}
          valueClassName={month.negative ? 'text-danger' : undefined}
          hint={`${t('dashboard.cards.monthIncome')}: ${formatAmount(month.income)} · ${t('dashboard.cards.monthExpense')}: ${formatAmount(month.expense)}`}
          loading={loading}
          failed={failed.month}
        />
        <FigureCard
          icon={FileClock}
          label={t('dashboard.cards.draftVouchers')}
          value={formatNumber(draftVouchers)}
          hint={t('dashboard.cards.draftVouchersHint')}
          loading={loading}
          failed={failed.vouchers}
        />
        <FigureCard
          icon={CalendarDays}
          label={t('dashboard.cards.currentPeriod')}
          value={periods.current ?? <span className="text-base font-normal text-default-400">{t('dashboard.cards.currentPeriodNone')}</span>}
          hint={t('dashboard.cards.unclosedPeriods', { count: periods.unclosed })}
          loading={loading}
          failed={failed.periods}
        />
      </div>
      <section aria-labelledby={recentTitleId} className="flex flex-col gap-3 rounded-2xl border border-divider bg-content1 p-4">
        <div className="flex items-center gap-2">
          <h2 id={recentTitleId} className="text-sm font-semibold text-foreground">
            {t('dashboard.recent.title')}
          </h2>
          <span className="rounded-full bg-default-100 px-2 py-0.5 text-xs font-medium tabular-nums text-default-600">{overview.days.length}</span>
        </div>
        <DataTable
          columns={recentDayColumns(t)}
          rows={overview.days}
          loading={overview.daysLoading}
          emptyText={t('dashboard.recent.empty')}
          ariaLabel={t('dashboard.recent.title')}
        />
      </section>
    </div>
  );
}
