import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/Button';
import { pageCount } from '@/components/dataTable/paging';

export interface VoucherPagerProps {
  page: number;
  pageSize: number;
  /** Vouchers in the whole list; the pager is not drawn for none. */
  total: number;
  onPageChange: (page: number) => void;
}

export function VoucherPager({ page, pageSize, total, onPageChange }: VoucherPagerProps) {
  const { t } = useTranslation('vouchers');
  if (total <= 0) return null;
  const pages = pageCount(total, pageSize);
  return (
    <div className="flex flex-wrap items-center justify-between gap-2 border-t border-divider px-4 py-2.5 text-sm text-default-600">
      <span>{t('list.totalCount', { total })}</span>
      <nav aria-label={t('list.pagination')} className="flex items-center gap-2">
        <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => onPageChange(page - 1)}>
          {t('list.prevPage')}
        </Button>
        <span className="min-w-14 text-center tabular-nums" aria-current="page">
          {page} / {pages}
        </span>
        <Button variant="outline" size="sm" disabled={page >= pages} onClick={() => onPageChange(page + 1)}>
          {t('list.nextPage')}
        </Button>
      </nav>
    </div>
  );
}
