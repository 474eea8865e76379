import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { formatCents } from '@/core/money/money';
import { agingBars } from './chartData';
import { ChartCard } from './ChartCard';
import { agingOption, BLUE, comboOption, GREEN, RED } from './chartOptions';
import { connectedAmount, dsoText } from './overviewText';
import type { CashFlow, Cents } from './readOverview';
import { StatCard } from './StatCard';

export interface CashFlowSectionProps {
  cashFlow: CashFlow;
  currency: string;
}

export function CashFlowSection({ cashFlow, currency }: CashFlowSectionProps) {
  const { t } = useTranslation('analysis');
  const money = (cents: Cents) => formatCents(cents, currency);

  const trend = useMemo(
    () =>
      comboOption(
        cashFlow.trend.map((point) => point.bucket),
        [
          { name: t('dashboard.cashFlow.inflow'), color: GREEN, data: cashFlow.trend.map((point) => point.inflow) },
          { name: t('dashboard.cashFlow.outflow'), color: RED, data: cashFlow.trend.map((point) => point.outflow) },
        ],
        { name: t('dashboard.cashFlow.net'), color: BLUE, data: cashFlow.trend.map((point) => point.net) },
      ),
    [cashFlow.trend, t],
  );
  const aging = useMemo(() => agingOption(agingBars(cashFlow.aging), t('dashboard.cashFlow.agingAmount')), [cashFlow.aging, t]);

  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-2 gap-4 md:grid-cols-3 xl:grid-cols-5">
        <StatCard label={t('dashboard.cashFlow.net')} value={money(cashFlow.net)} danger={cashFlow.net < 0} />
        <StatCard label={t('dashboard.cashFlow.inflow')} value={money(cashFlow.inflow)} />
        <StatCard label={t('dashboard.cashFlow.outflow')} value={money(cashFlow.outflow)} note={cashFlow.outflowNote} />
        <StatCard label={t('dashboard.cashFlow.receivable')} value={money(cashFlow.receivable)} />
        <StatCard label={t('dashboard.cashFlow.dso')} value={dsoText(cashFlow.dso)} />
      </div>
      <div className="grid grid-cols-2 gap-4 xl:grid-cols-5">
        <StatCard label={t('dashboard.cashFlow.balance')} value={connectedAmount(cashFlow.cashBalance, currency)} />
        <StatCard label={t('dashboard.cashFlow.payable')} value={connectedAmount(cashFlow.payable, currency)} />
      </div>
      <div className="grid gap-4 lg:grid-cols-2">
        <ChartCard title={t('dashboard.cashFlow.trendTitle')} option={trend} />
        <ChartCard title={t('dashboard.cashFlow.agingTitle')} option={aging} />
      </div>
    </div>
  );
}
