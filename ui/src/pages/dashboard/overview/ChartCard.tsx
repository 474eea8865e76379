import type { EChartsCoreOption } from 'echarts/core';
import { EChart } from '@/components/charts/EChart';
import { cn } from '@/components/ui/cn';

export const CHART_HEIGHT = 256;

export interface ChartCardProps {
  title: string;
  option: (dark: boolean) => EChartsCoreOption;
  className?: string;
}

export function ChartCard({ title, option, className }: ChartCardProps) {
  return (
    <section aria-label={title} className={cn('min-w-0 rounded-2xl border border-divider bg-content1 p-4', className)}>
      <h3 className="mb-2 text-sm font-semibold">{title}</h3>
      <EChart option={option} height={CHART_HEIGHT} ariaLabel={title} />
    </section>
  );
}
