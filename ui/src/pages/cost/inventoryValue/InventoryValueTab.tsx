import { useQuery } from '@tanstack/react-query';
import { X } from 'lucide-react';
import { useId, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { DateField } from '@/components/dateField/DateField';
import { todayIso } from '@/components/dateField/dateText';
import { errorMessage } from '@/components/feedback/errorMessage';
import { WarehousePicker } from '@/components/pickers/WarehousePicker';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { useOrgId } from '@/core/auth/useOrgId';
import { COST_PAGE_SIZE, costApi, type ValueFilter, type WarehouseTab } from '../costApi';
import { formatValueCell, inventoryValueColumns, valueColumnsOf } from './inventoryValueColumns';

const EMPTY: ValueFilter = { byday: '', sku: '', warehouseid: '', groupid: '', marketplaceid: '' };
type TextKey = 'sku' | 'groupid' | 'marketplaceid';

export interface InventoryValueTabProps {
  tab: WarehouseTab;
}

/** One warehouse kind's stock value on a day; the page mounts only the selected tab, so leaving it forgets its filters. */
export function InventoryValueTab({ tab }: InventoryValueTabProps) {
  const { t } = useTranslation('profit');
  const orgId = useOrgId();
  const dayId = useId();
  const today = todayIso();
  const [typed, setTyped] = useState<ValueFilter>({ ...EMPTY, byday: today });
  const [applied, setApplied] = useState<ValueFilter>({ ...EMPTY, byday: today });
  const [page, setPage] = useState(1);
  const [run, setRun] = useState(0);
  const [totals, setTotals] = useState<Record<string, unknown>>();
  const [exporting, setExporting] = useState(false);
  const [exportError, setExportError] = useState('');

  const isToday = !applied.byday || applied.byday === today;
  const values = useQuery({
    queryKey: ['cost', 'inventory-value', orgId, tab, applied, page, run],
    queryFn: async ({ signal }) => {
      const answer = await costApi.values(tab, applied, today, page, signal);
      if (page === 1) setTotals(answer.records[0]?.summary ?? undefined);
      return answer;
    },
    retry: false,
    gcTime: 0,
  });

  const apply = (patch: Partial<ValueFilter> = {}) => {
    const next = { ...typed, ...patch };
    setTyped(next);
    setApplied(next);
    setPage(1);
    setRun((n) => n + 1);
    setExportError('');
  };
  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') apply();
  };
  const handleExport = async () => {
    setExporting(true);
    setExportError('');
    try {
      await costApi.exportValues(tab, applied, today, t(`inventoryValue.exportFilename.${tab}`));
    } catch (error) {
      setExportError(errorMessage(error) || t('inventoryValue.error.exportFailed'));
    } finally {
      setExporting(false);
    }
  };

  const loadError = values.isError ? errorMessage(values.error) || t('inventoryValue.error.loadFailed') : '';
  const shownTotals = values.isError ? undefined : totals;
  const textFields: { key: TextKey; placeholder: string }[] =
    tab === 'self'
      ? [{ key: 'sku', placeholder: 'inventoryValue.filters.skuSelf' }]
      : [
          { key: 'sku', placeholder: 'inventoryValue.filters.skuFba' },
          { key: 'groupid', placeholder: 'inventoryValue.filters.groupid' },
          { key: 'marketplaceid', placeholder: 'inventoryValue.filters.marketplaceid' },
        ];

  const toolbar = (
    <div className="flex flex-wrap items-center gap-2">
      <Button size="sm" variant="outline" onClick={handleExport} disabled={exporting} aria-busy={exporting}>
        {t('common.export')}
      </Button>
      <label htmlFor={dayId} className="text-sm text-default-600">
        {t('inventoryValue.filters.byday')}
      </label>
      <DateField id={dayId} size="sm" className="w-40" value={typed.byday} onChange={(byday) => apply({ byday: byday || today })} />
      {textFields.map(({ key, placeholder }) => (
        <div key={key} className="relative">
          <Input
            className="h-8 w-48 pr-8"
            aria-label={t(placeholder)}
            placeholder={t(placeholder)}
            value={typed[key]}
            onChange={(e) => setTyped((f) => ({ ...f, [key]: e.target.value }))}
            onKeyDown={handleKeyDown}
          />
          {typed[key] && (
            <button
              type="button"
              aria-label={t('inventoryValue.clear', { field: t(placeholder) })}
              className="absolute right-2 top-1/2 -translate-y-1/2 text-default-400 hover:text-default-600"
              onClick={() => apply({ [key]: '' })}
            >
              <X className="h-4 w-4" />
            </button>
          )}
        </div>
      ))}
      {tab === 'self' && (
        <WarehousePicker
          size="sm"
          className="w-48"
          value={typed.warehouseid || null}
          placeholder={t('inventoryValue.filters.warehouse')}
          onChange={(id) => apply({ warehouseid: id ?? '' })}
        />
      )}
      <Button size="sm" onClick={() => apply()}>
        {t('common.query')}
      </Button>
    </div>
  );

  const valueColumns = valueColumnsOf(tab, isToday);
  return (
    <div className="flex flex-col gap-3">
      {(loadError || exportError) && (
        <p role="alert" className="rounded-lg border border-danger/30 bg-danger/10 px-4 py-2 text-sm text-danger">
          {loadError || exportError}
        </p>
      )}
      <DataTable
        columns={inventoryValueColumns(t, tab, isToday)}
        rows={values.isError ? [] : (values.data?.records ?? [])}
        loading={values.isFetching}
        emptyText={t('common.emptyData')}
        ariaLabel={t(`inventoryValue.ariaLabel.${tab}`)}
        toolbar={toolbar}
        page={page}
        pageSize={COST_PAGE_SIZE}
        total={values.isError ? 0 : (values.data?.total ?? 0)}
        onPageChange={setPage}
      />
      {shownTotals && (
        // A row is read only within a table: the totals strip is a one-row table of its own.
        <div role="table" aria-label={t('inventoryValue.summaryLabel')}>
          <div role="row" aria-label={t('inventoryValue.summaryLabel')} className="flex rounded-lg border border-divider bg-content1 text-sm font-semibold">
            {[t('inventoryValue.summaryLabel'), '', ...valueColumns.map((c) => (c.key === 'price' || c.kind === 'text' ? '' : formatValueCell(c.kind, shownTotals[c.key])))].map(
              (cell, i) => (
                <span key={i} role="cell" className={`flex-1 px-3 py-2 ${i >= 2 ? 'text-right' : ''}`}>
                  {cell}
                </span>
              ),
            )}
          </div>
        </div>
      )}
    </div>
  );
}
