import { RefreshCw } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/PageHeader';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { useScopeTree } from '@/components/scopePicker/useScopeTree';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { AlertChips } from './AlertChips';
import { CashFlowSection } from './CashFlowSection';
import { DashboardFilterBar } from './DashboardFilterBar';
import { FIXED_TEXT } from './overviewText';
import { ProfitSection } from './ProfitSection';
import { SettlementSection } from './SettlementSection';
import { useDashboardOverview } from './useDashboardOverview';

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-3">
      <h2 className="text-base font-semibold text-foreground">{title}</h2>
      {children}
    </section>
  );
}

const centred = 'flex min-h-64 items-center justify-center rounded-2xl border border-divider bg-content1 p-6 text-sm';

/** Cash flow, profit and settlement health for a business scope and date range, read-only. */
export function BusinessDashboardPage() {
  const { t } = useTranslation('analysis');
  const { tree } = useScopeTree();
  const overview = useDashboardOverview();
  const { data, error, loading, currency } = overview;

  let body: ReactNode;
  if (loading) {
    body = (
      <div role="status" className={cn(centred, 'text-default-500')}>
        <Spinner className="size-6" />
        <span className="sr-only">{t('dataTable.loading', { ns: 'common' })}</span>
      </div>
    );
  } else if (!data) {
    body = error ? (
      <p role="alert" className={cn(centred, 'text-danger')}>
        {error}
      </p>
    ) : (
      <p className={cn(centred, 'text-default-500')}>{t('dashboard.empty')}</p>
    );
  } else {
    body = (
      <>
        <UnconvertedNote unconverted={data.unconverted} />
        <AlertChips alerts={data.alerts} />
        {data.cashFlow ? (
          <Section title={t('dashboard.cashFlow.title')}>
            <CashFlowSection cashFlow={data.cashFlow} currency={currency} />
          </Section>
        ) : (
          <p className="text-sm text-default-500">{FIXED_TEXT.cashFlowNotApplicable}</p>
        )}
        <Section title={t('dashboard.profit.title')}>
          <ProfitSection profit={data.profitHealth} currency={currency} />
        </Section>
        <Section title={t('dashboard.settlement.title')}>
          <SettlementSection settlement={data.settlement} feeBreakdown={data.profitHealth.feeBreakdown} currency={currency} />
        </Section>
        {data.note && <p className="text-xs text-default-400">{data.note}</p>}
      </>
    );
  }

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('dashboard.title')}
        description={t('dashboard.description')}
        actions={
          <Button variant="outline" size="icon" aria-label={t('dashboard.refresh')} disabled={loading} onClick={overview.refresh}>
            <RefreshCw className={cn('size-4', loading && 'animate-spin')} aria-hidden />
          </Button>
        }
      />
      <DashboardFilterBar tree={tree} overview={overview} />
      {body}
    </div>
  );
}
