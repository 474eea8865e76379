import { Loader2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDate, formatDateTime } from '@/components/format/formatDate';
import type { Journal } from './useJournal';

/** The postings of the expanded day; a manual posting (no document number) can be reversed here. */
export function DayPostings({ journal }: { journal: Journal }) {
  const { t } = useTranslation('funds');
  if (!journal.expanded) return null;
  const dash = t('common.dash');
  return (
    <section aria-label={t('journal.detailHeading', { date: formatDate(journal.expanded) })} className="mt-4 rounded-xl bg-default-100 p-4">
      <h3 className="mb-3 text-sm font-semibold">{t('journal.detailHeading', { date: formatDate(journal.expanded) })}</h3>
      {journal.postingsLoading ? (
        <p role="status" className="flex items-center gap-2 text-sm text-default-500">
          <Loader2 className="size-4 animate-spin" aria-hidden />
          {t('common.loading')}
        </p>
      ) : journal.postings.length === 0 ? (
        <p className="text-sm text-default-500">{t('common.detailTable.empty')}</p>
      ) : (
        <table className="w-full text-sm">
          <thead className="text-left text-xs text-default-500">
            <tr>
              <th className="py-1 pr-3 font-medium">{t('common.detailTable.time')}</th>
              <th className="py-1 pr-3 font-medium">{t('common.detailTable.item')}</th>
              <th className="py-1 pr-3 font-medium">{t('common.detailTable.linkedNumber')}</th>
              <th className="py-1 pr-3 font-medium">{t('common.detailTable.linkedSku')}</th>
              <th className="py-1 pr-3 text-right font-medium">{t('common.detailTable.amount')}</th>
              <th className="py-1 font-medium">{t('common.detailTable.remark')}</th>
            </tr>
          </thead>
          <tbody>
            {journal.postings.map((p) => (
              <tr key={p.id} className="border-t border-divider align-top">
                <td className="py-1.5 pr-3 tabular-nums">{formatDateTime(p.createtime)}</td>
                <td className="py-1.5 pr-3">{p.name || dash}</td>
                <td className="py-1.5 pr-3">{p.number || dash}</td>
                <td className="py-1.5 pr-3">{p.sku || dash}</td>
                <td className="py-1.5 pr-3 text-right">
                  <span className={p.ftype === 'in' ? 'text-success' : p.ftype === 'out' ? 'text-danger' : undefined}>
                    {p.ftype === 'in' ? '+' : p.ftype === 'out' ? '-' : ''}
                    {formatAmount(p.amount)}
                  </span>
                  {p.postdate && <div className="text-xs text-default-500">{t('common.settledOn', { date: formatDate(p.postdate) })}</div>}
                  {!p.number && (
                    <button
                      type="button"
                      disabled={journal.reversing}
                      onClick={() => journal.reverse(p.id)}
                      className="mt-0.5 block w-full text-right text-xs text-primary hover:underline disabled:opacity-50"
                    >
                      {t('common.undo')}
                    </button>
                  )}
                </td>
                <td className="py-1.5">{p.remark || dash}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
