import { useTranslation } from 'react-i18next';
import { ScopePicker } from '@/components/scopePicker/ScopePicker';
import type { ScopeTree } from '@/components/scopePicker/scopeRules';
import { DateField } from '@/components/dateField/DateField';
import type { Granularity } from './dashboardApi';
import { FIXED_TEXT, GRANULARITIES } from './overviewText';
import { RANGE_PRESETS, type RangePreset } from './rangePresets';
import type { useDashboardOverview } from './useDashboardOverview';

const selectClass = 'h-8 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';

export interface DashboardFilterBarProps {
  tree: ScopeTree;
  overview: ReturnType<typeof useDashboardOverview>;
}

/** Scope, range preset, the two dates and the granularity, in one wrapping row. */
export function DashboardFilterBar({ tree, overview }: DashboardFilterBarProps) {
  const { t } = useTranslation('analysis');
  const { filters } = overview;
  return (
    <section className="flex flex-wrap items-center gap-3 rounded-2xl border border-divider bg-content1 p-4">
      <ScopePicker tree={tree} value={filters.scope} onChange={overview.setScope} disabled={tree.length === 0} />
      <select
        aria-label={t('dashboard.range')}
        className={selectClass}
        value={filters.preset}
        onChange={(event) => overview.choosePreset(event.target.value as RangePreset)}
      >
        {RANGE_PRESETS.map((preset) => (
          <option key={preset.key} value={preset.key}>
            {preset.label}
          </option>
        ))}
      </select>
      <div className="flex items-center gap-2">
        <DateField
          className="w-40"
          size="sm"
          aria-label={t('dashboard.fromDate')}
          value={filters.fromDate}
          onChange={(value) => overview.setFromDate(value)}
        />
        <span className="text-sm text-default-500">{FIXED_TEXT.rangeTo}</span>
        <DateField
          className="w-40"
          size="sm"
          aria-label={t('dashboard.toDate')}
          value={filters.toDate}
          onChange={(value) => overview.setToDate(value)}
        />
      </div>
      <select
        aria-label={t('dashboard.granularity')}
        className={selectClass}
        value={filters.granularity}
        onChange={(event) => overview.setGranularity(event.target.value as Granularity)}
      >
        {GRANULARITIES.map((granularity) => (
          <option key={granularity.key} value={granularity.key}>
            {granularity.label}
          </option>
        ))}
      </select>
    </section>
  );
}
