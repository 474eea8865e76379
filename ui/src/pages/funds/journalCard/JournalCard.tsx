import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { storedWord } from '@/core/i18n/storedWords';
import { DataTable } from '@/components/dataTable/DataTable';
import { Input } from '@/components/ui/Input';
import { DateField } from '@/components/dateField/DateField';
import { DayPostings } from './DayPostings';
import { journalColumns, type DayRow } from './journalColumns';
import { JOURNAL_PAGE_SIZE, type Journal } from './useJournal';

export interface JournalCardProps {
  journal: Journal;
  /** What the filter row begins with: the account picker, or the entry and export buttons. */
  leading?: ReactNode;
}

/** The day table with its filter row; the postings of the expanded day open under its row. */
export function JournalCard({ journal, leading }: JournalCardProps) {
  const { t } = useTranslation('funds');
  const rows: DayRow[] = journal.days.map((d) => ({ ...d, id: d.createtime }));
  const columns = journalColumns(t, { expanded: journal.expanded, onToggle: journal.toggleDay });
  const { filters, editFilters } = journal;
  return (
    <div className="rounded-2xl border border-divider bg-content1 p-4">
      {/* The headings say yuan; another currency's amounts say so above them. */}
      {journal.currency && journal.currency !== 'CNY' && (
        <p className="mb-2 text-xs text-warning-700">{t('journal.amountsIn', { currency: journal.currency })}</p>
      )}
      <DataTable
        ariaLabel={t('journal.ariaLabel')}
        columns={columns}
        rows={rows}
        loading={journal.loading}
        emptyText={t('journal.empty')}
        page={journal.page}
        pageSize={JOURNAL_PAGE_SIZE}
        total={journal.total}
        onPageChange={journal.goToPage}
        renderExpanded={(row) => (row.createtime === journal.expanded ? <DayPostings journal={journal} /> : null)}
        toolbar={
          <div className="flex w-full flex-wrap items-end gap-3">
            {leading}
            {!journal.accountId && journal.currencies.length > 1 && (
              <select
                aria-label={t('common.filters.currency')}
                value={filters.currency ?? journal.currency ?? ''}
                onChange={(e) => editFilters({ currency: e.target.value || undefined })}
                className="h-8 rounded-lg border border-divider bg-content1 px-2 text-xs"
              >
                {journal.currencies.map((c) => (
                  <option key={c} value={c}>
                    {c}
                  </option>
                ))}
              </select>
            )}
            <select
              aria-label={t('common.filters.feeProject')}
              value={filters.project ?? ''}
              onChange={(e) => editFilters({ project: e.target.value || undefined })}
              className="h-8 min-w-36 rounded-lg border border-divider bg-content1 px-2 text-xs"
            >
              <option value="">{t('common.filters.allFeeProjects')}</option>
              {journal.projects.map((p) => (
                <option key={p.id} value={p.id}>
                  {storedWord(t, p.name)}
                </option>
              ))}
            </select>
            <Input
              aria-label={t('common.filters.search')}
              placeholder={t('common.filters.searchPlaceholder')}
              value={filters.search ?? ''}
              onChange={(e) => editFilters({ search: e.target.value })}
              className="h-8 w-56 text-xs"
            />
            <DateField
              aria-label={t('common.filters.fromDate')}
              value={filters.fromDate ?? ''}
              onChange={(value) => editFilters({ fromDate: value })}
              className="w-36"
              size="sm"
            />
            <DateField
              aria-label={t('common.filters.toDate')}
              value={filters.toDate ?? ''}
              onChange={(value) => editFilters({ toDate: value })}
              className="w-36"
              size="sm"
            />
          </div>
        }
      />
    </div>
  );
}
