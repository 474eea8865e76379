import { Loader2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { formatDate } from '@/components/format/formatDate';
import { PostingsTable } from '@/components/journal/PostingsTable';
import { Pager } from '@/components/dataTable/Pager';
import { DAY_PAGE_SIZE, type Journal } from './useJournal';

/** The postings of the expanded day; those the service marks reversible can be reversed here. */
export function DayPostings({ journal }: { journal: Journal }) {
  const { t } = useTranslation('funds');
  if (!journal.expanded) return null;
  return (
    <section aria-label={t('journal.detailHeading', { date: formatDate(journal.expanded) })} className="rounded-xl bg-default-100 p-4">
      <h3 className="mb-3 text-sm font-semibold">{t('journal.detailHeading', { date: formatDate(journal.expanded) })}</h3>
      {journal.postingsLoading ? (
        <p role="status" className="flex items-center gap-2 text-sm text-default-500">
          <Loader2 className="size-4 animate-spin" aria-hidden />
          {t('common.loading')}
        </p>
      ) : journal.postings.length === 0 ? (
        <p className="text-sm text-default-500">{t('common.detailTable.empty')}</p>
      ) : (
        <PostingsTable
          postings={journal.postings}
          labels={{
            time: t('common.detailTable.time'),
            item: t('common.detailTable.item'),
            linkedNumber: t('common.detailTable.linkedNumber'),
            linkedSku: t('common.detailTable.linkedSku'),
            amount: t('common.detailTable.amount'),
            remark: t('common.detailTable.remark'),
            undo: t('common.undo'),
            dash: t('common.dash'),
            settledOn: (date) => t('common.settledOn', { date }),
          }}
          onReverse={journal.reverse}
          reversing={journal.reversing}
          tones={{ in: 'text-success', out: 'text-danger' }}
        />
      )}
      {journal.postingsTotal > DAY_PAGE_SIZE && (
        <Pager className="mt-3" page={journal.dayPage} pageSize={DAY_PAGE_SIZE} total={journal.postingsTotal} onPageChange={journal.goToDayPage} />
      )}
    </section>
  );
}
