import { useContext, useEffect, useRef } from 'react';
import * as echarts from 'echarts/core';
import { BarChart, LineChart, PieChart } from 'echarts/charts';
import { GridComponent, LegendComponent, TooltipComponent } from 'echarts/components';
import { SVGRenderer } from 'echarts/renderers';
import type { EChartsCoreOption } from 'echarts/core';
import { ThemeContext } from '@/shell/theme/themeContext';

// Only the pieces the pages draw, so the bundle carries no more of the library than they use.
echarts.use([BarChart, LineChart, PieChart, GridComponent, LegendComponent, TooltipComponent, SVGRenderer]);

export interface EChartProps {
  /** Built for the theme on screen: `dark` is true in the dark theme. */
  option: (dark: boolean) => EChartsCoreOption;
  height: number;
  ariaLabel: string;
  className?: string;
}

/** One chart, drawn as SVG, redrawn when its option or the theme changes and resized with its box. */
export function EChart({ option, height, ariaLabel, className }: EChartProps) {
  const box = useRef<HTMLDivElement>(null);
  const chart = useRef<echarts.ECharts | null>(null);
  const dark = useContext(ThemeContext)?.resolved === 'dark';

  useEffect(() => {
    const element = box.current;
    if (!element) return;
    chart.current = echarts.init(element, undefined, { renderer: 'svg' });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => chart.current?.resize());
    observer?.observe(element);
    return () => {
      observer?.disconnect();
      chart.current?.dispose();
      chart.current = null;
    };
  }, []);

  useEffect(() => {
    chart.current?.setOption(option(dark), true);
  }, [option, dark]);

  return <div ref={box} role="img" aria-label={ariaLabel} style={{ height }} className={className} />;
}
