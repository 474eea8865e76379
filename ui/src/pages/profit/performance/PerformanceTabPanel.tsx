import { X } from 'lucide-react';
import type { KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { couponColumns, promotionColumns } from './performanceColumns';
import { PERFORMANCE_PAGE_SIZE, type PerformanceFilter, type PerformanceTab } from './performanceApi';
import { usePerformanceList } from './usePerformanceList';

const FIELDS = [
  { key: 'groupid', label: 'performance.filterGroupid', placeholder: 'performance.filterGroupidPlaceholder' },
  { key: 'marketplaceid', label: 'performance.filterMarketplaceid', placeholder: 'performance.filterMarketplaceidPlaceholder' },
  { key: 'search', label: 'performance.filterSearch', placeholder: 'performance.filterSearchPlaceholder' },
] as const;

export interface PerformanceTabPanelProps {
  tab: PerformanceTab;
}

/** One tab's filter, banner and table; the page mounts only the selected one, so leaving a tab forgets it. */
export function PerformanceTabPanel({ tab }: PerformanceTabPanelProps) {
  const { t } = useTranslation('profit');
  const list = usePerformanceList(tab, t(`performance.${tab}.error`));

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') list.apply();
  };

  const toolbar = (
    <div className="flex flex-wrap items-center gap-2">
      {FIELDS.map(({ key, label, placeholder }) => (
        <div key={key} className="relative">
          <Input
            className="h-8 w-52 pr-8"
            aria-label={t(label)}
            placeholder={t(placeholder)}
            value={list.typed[key as keyof PerformanceFilter]}
            onChange={(e) => list.setTyped({ [key]: e.target.value })}
            onKeyDown={handleKeyDown}
          />
          {list.typed[key as keyof PerformanceFilter] && (
            <button
              type="button"
              aria-label={t('performance.clear', { field: t(label) })}
              className="absolute right-2 top-1/2 -translate-y-1/2 text-default-400 hover:text-default-600"
              onClick={() => list.setTyped({ [key]: '' })}
            >
              <X className="h-4 w-4" />
            </button>
          )}
        </div>
      ))}
      <Button size="sm" onClick={list.apply}>
        {t('common.query')}
      </Button>
    </div>
  );

  return (
    <div className="flex flex-col gap-3">
      {list.error && (
        <p role="alert" className="rounded-lg border border-danger/30 bg-danger/10 px-4 py-2 text-sm text-danger">
          {list.error}
        </p>
      )}
      <DataTable
        columns={tab === 'coupon' ? couponColumns(t) : promotionColumns(t)}
        rows={list.rows}
        loading={list.loading}
        emptyText={t('common.emptyData')}
        ariaLabel={t(`performance.${tab}.ariaLabel`)}
        toolbar={toolbar}
        page={list.page}
        pageSize={PERFORMANCE_PAGE_SIZE}
        total={list.total}
        onPageChange={list.setPage}
      />
      <p className="text-xs text-default-500">{t('performance.settlementNote')}</p>
    </div>
  );
}
