import { Loader2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { formatDate } from '@/components/format/formatDate';
import { PostingsTable } from '@/components/journal/PostingsTable';
import type { ExpenseBook } from './useExpenseBook';

/** The entries of the opened day; income reads red and expense green, as the seller's books do. */
export function ExpenseDayPanel({ book }: { book: ExpenseBook }) {
  const { t } = useTranslation('profit');
  if (!book.opened) return null;
  const heading = t('expense.detailHeading', { date: formatDate(book.opened) });
  return (
    <section aria-label={heading} className="mt-4 rounded-xl bg-default-100 p-4">
      <h3 className="mb-3 text-sm font-semibold">{heading}</h3>
      {book.entriesLoading ? (
        <p role="status" className="flex items-center gap-2 text-sm text-default-500">
          <Loader2 className="size-4 animate-spin" aria-hidden />
          {t('common.loading')}
        </p>
      ) : book.entries.length === 0 ? (
        <p className="text-sm text-default-500">{t('expense.detailEmpty')}</p>
      ) : (
        <PostingsTable
          postings={book.entries}
          labels={{
            time: t('expense.detailTable.time'),
            item: t('expense.detailTable.item'),
            linkedNumber: t('expense.detailTable.linkedNumber'),
            linkedSku: t('expense.detailTable.linkedSku'),
            amount: t('expense.detailTable.amount'),
            remark: t('expense.detailTable.remark'),
            undo: t('expense.undo'),
            dash: '—',
            settledOn: (date) => t('expense.settledOn', { date }),
          }}
          onReverse={book.reverse}
          reversing={book.reversing}
          tones={{ in: 'text-danger', out: 'text-success' }}
        />
      )}
    </section>
  );
}
