import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { readUnconverted } from '@/components/feedback/readUnconverted';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { DataTable } from '@/components/dataTable/DataTable';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { PageHeader } from '@/components/PageHeader';
import { ScopePicker } from '@/components/scopePicker/ScopePicker';
import { useScopeTree } from '@/components/scopePicker/useScopeTree';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { DateField } from '@/components/dateField/DateField';
import { analysisColumns } from './analysisColumns';
import { qualityNote } from './analysisRules';
import { ANALYSIS_DIMENSIONS, ANALYSIS_PAGE_SIZE, type AnalysisDimension } from './profitAnalysisApi';
import { useConvertibleCurrencies } from './useConvertibleCurrencies';
import { useProfitAnalysis } from './useProfitAnalysis';

const control = 'h-8 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';

function SummaryCard({ label, value }: { label: string; value: string }) {
  return (
    <div role="group" aria-label={label} className="min-w-0 rounded-2xl border border-divider bg-content1 p-4">
      <p className="truncate text-sm text-default-500">{label}</p>
      <p className="mt-2 truncate text-xl font-semibold text-foreground tabular-nums">{value}</p>
    </div>
  );
}

/** What a posting period's settlements leave over, by order, settlement, SKU or overall, after product cost. */
export function ProfitAnalysisPage() {
  const { t } = useTranslation('analysis');
  const { tree } = useScopeTree();
  const currencies = useConvertibleCurrencies();
  const analysis = useProfitAnalysis();
  const { filters, summary, currency, rows, loading } = analysis;
  const columns = useMemo(() => analysisColumns(t, currency), [t, currency]);
  const note = summary ? qualityNote(summary, t) : '';
  const showToggle = filters.unresolvedOnly || Number(summary?.unresolvedCostLines ?? 0) > 0;
  const cards: [string, unknown][] = [
    [t('profitAnalysis.summary.income'), summary?.income],
    [t('profitAnalysis.summary.expense'), summary?.expense],
    [t('profitAnalysis.summary.profit'), summary?.profit],
    [t('profitAnalysis.afterCost'), summary?.afterProductCost],
  ];

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('profitAnalysis.title')} description={t('profitAnalysis.description')} />
      <section className="flex flex-wrap items-center gap-3 rounded-2xl border border-divider bg-content1 p-4">
        <ScopePicker tree={tree} value={filters.scope} onChange={analysis.setScope} disabled={tree.length === 0} currencies={currencies} />
        <DateField
          className="w-40"
          size="sm"
          aria-label={t('profitAnalysis.fromDate')}
          value={filters.fromDate}
          max={filters.toDate || undefined}
          onChange={(value) => analysis.setFromDate(value)}
        />
        <span className="text-sm text-default-500">~</span>
        <DateField
          className="w-40"
          size="sm"
          aria-label={t('profitAnalysis.toDate')}
          value={filters.toDate}
          min={filters.fromDate || undefined}
          onChange={(value) => analysis.setToDate(value)}
        />
      </section>
      <UnconvertedNote unconverted={readUnconverted(summary)} />
      {note && <p className="text-sm text-default-500">{note}</p>}
      <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
        {cards.map(([label, value]) => (
          <SummaryCard key={label} label={label} value={summary ? formatAmount(value, currency) : EMPTY_VALUE} />
        ))}
      </div>
      <section className="flex min-w-0 flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <div className="flex flex-wrap items-center gap-2">
          <select
            aria-label={t('profitAnalysis.dimAria')}
            className={control}
            value={filters.dimension}
            onChange={(event) => analysis.setDimension(event.target.value as AnalysisDimension)}
          >
            {ANALYSIS_DIMENSIONS.map((dimension) => (
              <option key={dimension} value={dimension}>
                {t(`profitAnalysis.dim.${dimension}`)}
              </option>
            ))}
          </select>
          {showToggle && (
            <Button size="sm" variant="outline" aria-pressed={filters.unresolvedOnly} onClick={analysis.toggleUnresolved}>
              {filters.unresolvedOnly ? t('profitAnalysis.showAll') : t('profitAnalysis.showUnresolved')}
            </Button>
          )}
          <Button size="sm" onClick={analysis.query}>
            {t('query')}
          </Button>
        </div>
        {loading && rows.length === 0 ? (
          <div role="status" className="flex min-h-48 items-center justify-center">
            <Spinner className="size-6" />
            <span className="sr-only">{t('dataTable.loading', { ns: 'common' })}</span>
          </div>
        ) : (
          <DataTable
            columns={columns}
            rows={rows}
            loading={loading}
            emptyText={t('profitAnalysis.empty')}
            ariaLabel={t('profitAnalysis.title')}
            page={filters.page}
            pageSize={ANALYSIS_PAGE_SIZE}
            total={analysis.total}
            onPageChange={analysis.setPage}
          />
        )}
      </section>
    </div>
  );
}
