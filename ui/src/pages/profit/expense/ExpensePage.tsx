import { Download, ListChecks, NotebookPen, Search } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { storedWord } from '@/core/i18n/storedWords';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { DateField } from '@/components/dateField/DateField';
import { EXPENSE_PAGE_SIZE } from './expenseApi';
import { expenseColumns } from './expenseColumns';
import { ExpenseDayPanel } from './ExpenseDayPanel';
import { ExpenseEntryDialog } from './ExpenseEntryDialog';
import { FeeItemsDrawer } from './FeeItemsDrawer';
import { useExpenseBook } from './useExpenseBook';

/** The day book of income and expense outside the marketplaces, with manual entries and the user's own items. */
export function ExpensePage() {
  const { t } = useTranslation('profit');
  const book = useExpenseBook();
  const [entryOpen, setEntryOpen] = useState(false);
  const [itemsOpen, setItemsOpen] = useState(false);
  const rows = book.days.map((d) => ({ ...d, id: d.createtime }));
  const { filter } = book;

  const handleRecord = () => {
    void book.reloadItems();
    setEntryOpen(true);
  };
  const handleSearchChange = (value: string) => {
    // Clearing the field is a query without search text.
    if (value === '' && filter.search) return book.query({ search: '' });
    book.editFilter({ search: value });
  };

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('expense.title')} description={t('expense.description')} />
      <div className="rounded-2xl border border-divider bg-content1 p-4">
        {book.error && (
          <p role="alert" className="mb-3 rounded-lg border border-danger/30 bg-danger/10 px-3 py-2 text-sm text-danger">
            {book.error}
          </p>
        )}
        <DataTable
          ariaLabel={t('expense.ariaLabel')}
          columns={expenseColumns(t, { opened: book.opened, onToggle: book.toggleDay })}
          rows={rows}
          loading={book.loading}
          emptyText={t('common.emptyData')}
          page={book.page}
          pageSize={EXPENSE_PAGE_SIZE}
          total={book.total}
          onPageChange={book.goToPage}
          toolbar={
            <div className="flex w-full flex-wrap items-center gap-2">
              <Button size="sm" onClick={handleRecord}>
                <NotebookPen className="size-4" aria-hidden />
                {t('expense.actions.record')}
              </Button>
              <Button size="sm" variant="outline" onClick={() => setItemsOpen(true)}>
                <ListChecks className="size-4" aria-hidden />
                {t('expense.actions.feeProjectManage')}
              </Button>
              <Button size="sm" variant="outline" disabled={book.exporting} onClick={book.exportDays}>
                <Download className="size-4" aria-hidden />
                {t('expense.actions.export')}
              </Button>
              <DateField
                aria-label={t('expense.filters.fromDate')}
                value={filter.fromDate}
                onChange={(value) => book.editFilter({ fromDate: value })}
                className="w-36"
                size="sm"
              />
              <span className="text-default-500">~</span>
              <DateField
                aria-label={t('expense.filters.toDate')}
                value={filter.toDate}
                onChange={(value) => book.editFilter({ toDate: value })}
                className="w-36"
                size="sm"
              />
              <select
                aria-label={t('expense.filters.feeProject')}
                value={filter.project ?? ''}
                onChange={(e) => book.editFilter({ project: e.target.value || undefined })}
                className="h-8 min-w-36 rounded-lg border border-divider bg-content1 px-2 text-xs"
              >
                <option value="">{t('expense.filters.allFeeProjects')}</option>
                {book.items.map((p) => (
                  <option key={p.id} value={p.id}>
                    {storedWord(t, p.name)}
                  </option>
                ))}
              </select>
              <Input
                type="search"
                aria-label={t('expense.filters.searchPlaceholder')}
                placeholder={t('expense.filters.searchPlaceholder')}
                value={filter.search ?? ''}
                onChange={(e) => handleSearchChange(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter') book.query();
                }}
                className="h-8 w-56 text-xs"
              />
              <Button size="sm" variant="secondary" onClick={() => book.query()}>
                <Search className="size-4" aria-hidden />
                {t('expense.actions.query')}
              </Button>
            </div>
          }
        />
        <ExpenseDayPanel book={book} />
      </div>
      <ExpenseEntryDialog book={book} open={entryOpen} onOpenChange={setEntryOpen} />
      <FeeItemsDrawer book={book} open={itemsOpen} onOpenChange={setItemsOpen} />
    </div>
  );
}
