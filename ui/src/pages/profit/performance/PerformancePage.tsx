import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/PageHeader';
import { cn } from '@/components/ui/cn';
import type { PerformanceTab } from './performanceApi';
import { PerformanceTabPanel } from './PerformanceTabPanel';

const TABS: PerformanceTab[] = ['coupon', 'promotions'];

/** The seller's Amazon coupons and promotions: budgets, reach and results, beside what their settlements cost. */
export function PerformancePage() {
  const { t } = useTranslation('profit');
  const [tab, setTab] = useState<PerformanceTab>('coupon');

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('performance.title')} description={t('performance.description')} />
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <div role="tablist" aria-label={t('performance.tabsAria')} className="flex gap-4 border-b border-divider">
          {TABS.map((key) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={tab === key}
              className={cn(
                '-mb-px border-b-2 px-1 pb-2 text-sm',
                tab === key ? 'border-primary font-medium text-primary' : 'border-transparent text-default-500',
              )}
              onClick={() => setTab(key)}
            >
              {t(`performance.tabs.${key}`)}
            </button>
          ))}
        </div>
        <PerformanceTabPanel key={tab} tab={tab} />
      </section>
    </div>
  );
}
