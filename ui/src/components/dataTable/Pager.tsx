import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import { pageCount, pagerSlots } from './paging';

export interface PagerProps {
  page: number;
  pageSize: number;
  total: number;
  onPageChange: (page: number) => void;
  className?: string;
}

const cell = 'inline-flex h-7 min-w-7 items-center justify-center rounded-md px-2 text-xs tabular-nums transition-colors';

export function Pager({ page, pageSize, total, onPageChange, className }: PagerProps) {
  const { t } = useTranslation('common');
  const count = pageCount(total, pageSize);
  const go = (target: number) => {
    if (target >= 1 && target <= count && target !== page) onPageChange(target);
  };
  const arrow = cn(cell, 'text-default-600 hover:bg-default-100 disabled:pointer-events-none disabled:opacity-40');
  return (
    <nav aria-label={t('dataTable.pagination')} className={cn('flex items-center gap-1', className)}>
      <button type="button" className={arrow} aria-label={t('dataTable.previousPage')} disabled={page <= 1} onClick={() => go(page - 1)}>
        <ChevronLeft className="size-4" aria-hidden />
      </button>
      {pagerSlots(page, count).map((slot, index) =>
        slot === 'gap' ? (
          <span key={`gap-${index}`} className={cn(cell, 'text-default-400')} aria-hidden>
            …
          </span>
        ) : (
          <button
            key={slot}
            type="button"
            aria-current={slot === page ? 'page' : undefined}
            aria-label={t('dataTable.pageNumber', { page: slot })}
            onClick={() => go(slot)}
            className={cn(cell, slot === page ? 'bg-primary font-medium text-primary-foreground' : 'text-default-600 hover:bg-default-100')}
          >
            {slot}
          </button>
        ),
      )}
      <button type="button" className={arrow} aria-label={t('dataTable.nextPage')} disabled={page >= count} onClick={() => go(page + 1)}>
        <ChevronRight className="size-4" aria-hidden />
      </button>
    </nav>
  );
}
