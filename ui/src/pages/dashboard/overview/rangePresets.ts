import { formatDate } from '@/components/format/formatDate';

export type RangePreset = '7d' | '30d' | '90d' | 'thisMonth' | 'lastMonth' | 'thisYear';

/** In the order the select lists them; the captions are fixed texts, the same in every language. */
export const RANGE_PRESETS: { key: RangePreset; label: string }[] = [
  { key: '7d', label: '近7天' },
  { key: '30d', label: '近30天' },
  { key: '90d', label: '近90天' },
  { key: 'thisMonth', label: '本月' },
  { key: 'lastMonth', label: '上月' },
  { key: 'thisYear', label: '本年' },
];

const DAYS_BACK: Record<string, number> = { '7d': 7, '30d': 30, '90d': 90 };

/**
 * The first and last day of a preset, counted on the local calendar from `today`. Date arithmetic goes
 * through `Date` fields (not milliseconds), so a daylight-saving change never shifts a day. An unknown
 * key reads as "30d".
 */
export function presetRange(preset: string, today: Date = new Date()): { fromDate: string; toDate: string } {
  const year = today.getFullYear();
  const month = today.getMonth();
  const toDate = formatDate(today);
  switch (preset) {
    case 'thisMonth':
      return { fromDate: formatDate(new Date(year, month, 1)), toDate };
    case 'lastMonth':
      // Day 0 of this month is the last day of the previous one.
      return { fromDate: formatDate(new Date(year, month - 1, 1)), toDate: formatDate(new Date(year, month, 0)) };
    case 'thisYear':
      return { fromDate: formatDate(new Date(year, 0, 1)), toDate };
    default:
      return { fromDate: formatDate(new Date(year, month, today.getDate() - (DAYS_BACK[preset] ?? 30))), toDate };
  }
}
