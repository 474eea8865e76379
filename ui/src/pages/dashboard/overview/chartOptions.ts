import type { EChartsCoreOption } from 'echarts/core';
import type { ChartPoint } from './chartData';

export const GREEN = '#17c964';
export const RED = '#f31260';
export const BLUE = '#006fee';
export const AMBER = '#f5a524';
export const PURPLE = '#9353d3';
export const RING_COLOURS = [AMBER, RED, BLUE, GREEN, PURPLE, '#71717a'];
const GRID_LIGHT = '#e4e4e7';
// The light grid colour glares on the dark background; this is its counterpart in the dark palette.
const GRID_DARK = '#3f3f46';

const look = (dark: boolean) => ({
  text: dark ? '#a1a1aa' : '#71717a',
  grid: dark ? GRID_DARK : GRID_LIGHT,
});

const axisLabel = (dark: boolean) => ({ color: look(dark).text, fontSize: 11 });
const dashedGrid = (dark: boolean) => ({ show: true, lineStyle: { type: 'dashed', color: look(dark).grid } });

export interface ComboSeries {
  name: string;
  color: string;
  data: number[];
}

/** Bars side by side per bucket and a line over them without dots: inflow and outflow against net, or revenue and expense against profit. */
export const comboOption =
  (categories: string[], bars: ComboSeries[], line: ComboSeries) =>
  (dark: boolean): EChartsCoreOption => ({
    grid: { left: 8, right: 36, top: 36, bottom: 8, containLabel: true },
    tooltip: { trigger: 'axis' },
    legend: { top: 0, textStyle: { color: look(dark).text } },
    xAxis: { type: 'category', data: categories, axisLabel: axisLabel(dark), splitLine: dashedGrid(dark) },
    yAxis: { type: 'value', axisLabel: axisLabel(dark), splitLine: dashedGrid(dark) },
    series: [
      ...bars.map((bar) => ({ type: 'bar', name: bar.name, data: bar.data, itemStyle: { color: bar.color }, barMaxWidth: 24 })),
      { type: 'line', name: line.name, data: line.data, showSymbol: false, itemStyle: { color: line.color }, lineStyle: { color: line.color, width: 2 } },
    ],
  });

/** One bar per aging bucket; the single series needs no legend. */
export const agingOption =
  (bars: ChartPoint[], seriesName: string) =>
  (dark: boolean): EChartsCoreOption => ({
    grid: { left: 8, right: 16, top: 16, bottom: 8, containLabel: true },
    tooltip: { trigger: 'axis' },
    xAxis: { type: 'category', data: bars.map((bar) => bar.name), axisLabel: axisLabel(dark) },
    yAxis: { type: 'value', axisLabel: axisLabel(dark), splitLine: dashedGrid(dark) },
    series: [{ type: 'bar', name: seriesName, data: bars.map((bar) => bar.value), itemStyle: { color: AMBER }, barMaxWidth: 48 }],
  });

/** Horizontal bars, the first entry at the top, names in a 120 px column. */
export const rankingOption =
  (bars: ChartPoint[], seriesName: string, color: string) =>
  (dark: boolean): EChartsCoreOption => ({
    grid: { left: 120, right: 24, top: 8, bottom: 24 },
    tooltip: { trigger: 'axis', axisPointer: { type: 'shadow' } },
    xAxis: { type: 'value', axisLabel: axisLabel(dark), splitLine: dashedGrid(dark) },
    yAxis: {
      type: 'category',
      inverse: true,
      data: bars.map((bar) => bar.name),
      axisLabel: { ...axisLabel(dark), width: 112, overflow: 'truncate' },
    },
    series: [{ type: 'bar', name: seriesName, data: bars.map((bar) => bar.value), itemStyle: { color }, barMaxWidth: 20 }],
  });

/** A ring of the fee sizes, one colour per slice in turn. */
export const ringOption =
  (slices: ChartPoint[]) =>
  (dark: boolean): EChartsCoreOption => ({
    color: RING_COLOURS,
    tooltip: { trigger: 'item' },
    legend: { bottom: 0, textStyle: { color: look(dark).text } },
    series: [
      {
        type: 'pie',
        radius: [50, 80],
        center: ['50%', '42%'],
        padAngle: 2,
        label: { show: false },
        data: slices,
      },
    ],
  });
