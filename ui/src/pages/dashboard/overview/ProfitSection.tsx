import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { formatCents } from '@/core/money/money';
import { feeSlices, profitRanking } from './chartData';
import { ChartCard } from './ChartCard';
import { BLUE, comboOption, GREEN, PURPLE, rankingOption, RED, ringOption } from './chartOptions';
import { connectedAmount, marginText } from './overviewText';
import type { ProfitHealth } from './readOverview';
import { StatCard } from './StatCard';

export interface ProfitSectionProps {
  profit: ProfitHealth;
  currency: string;
}

export function ProfitSection({ profit, currency }: ProfitSectionProps) {
  const { t } = useTranslation('analysis');
  const net = t('dashboard.profit.net');

  const trend = useMemo(
    () =>
      comboOption(
        profit.trend.map((point) => point.bucket),
        [
          { name: t('dashboard.profit.revenue'), color: GREEN, data: profit.trend.map((point) => point.revenue) },
          { name: t('dashboard.profit.expense'), color: RED, data: profit.trend.map((point) => point.expense) },
        ],
        { name: net, color: BLUE, data: profit.trend.map((point) => point.profit) },
      ),
    [profit.trend, net, t],
  );
  const fees = useMemo(() => ringOption(feeSlices(profit.buckets)), [profit.buckets]);
  const byShop = useMemo(() => rankingOption(profitRanking(profit.byShop), net, BLUE), [profit.byShop, net]);
  const byMarketplace = useMemo(() => rankingOption(profitRanking(profit.byMarketplace), net, PURPLE), [profit.byMarketplace, net]);

  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-2 gap-4 md:grid-cols-3 xl:grid-cols-5">
        <StatCard label={t('dashboard.profit.revenue')} value={formatCents(profit.revenue, currency)} />
        <StatCard label={t('dashboard.profit.gross')} value={connectedAmount(profit.grossProfit, currency)} />
        <StatCard label={net} value={formatCents(profit.netProfit, currency)} danger={profit.netProfit < 0} />
        <StatCard label={t('dashboard.profit.netMargin')} value={marginText(profit.netMargin)} />
        <StatCard label={t('dashboard.profit.opex')} value={connectedAmount(profit.opex, currency)} />
      </div>
      <div className="grid gap-4 lg:grid-cols-3">
        <ChartCard title={t('dashboard.profit.trendTitle')} option={trend} className="lg:col-span-2" />
        <ChartCard title={t('dashboard.profit.feeTitle')} option={fees} />
      </div>
      <div className="grid gap-4 lg:grid-cols-2">
        <ChartCard title={t('dashboard.profit.byShopTitle')} option={byShop} />
        <ChartCard title={t('dashboard.profit.byMarketplaceTitle')} option={byMarketplace} />
      </div>
    </div>
  );
}
