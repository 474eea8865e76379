import type { LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Spinner } from '@/components/Spinner';
import { cn } from '@/components/ui/cn';

export interface FigureCardProps {
  icon: LucideIcon;
  label: string;
  value: ReactNode;
  hint: ReactNode;
  loading: boolean;
  /** Its group's load failed: the card says so instead of showing a figure that is not there. */
  failed: boolean;
  valueClassName?: string;
}

/** One figure of the overview: icon and label, the value large, a line of hint under it. */
export function FigureCard({ icon: Icon, label, value, hint, loading, failed, valueClassName }: FigureCardProps) {
  const { t } = useTranslation('common');
  return (
    <div role="group" aria-label={label} className="flex min-w-0 flex-col gap-2 rounded-2xl border border-divider bg-content1 p-4">
      <div className="flex items-center gap-2 text-sm text-default-500">
        <span className="flex size-8 shrink-0 items-center justify-center rounded-lg bg-primary-50 text-primary">
          <Icon className="size-4" aria-hidden />
        </span>
        <span className="truncate">{label}</span>
      </div>
      {loading ? (
        <div role="status" className="flex h-[3.25rem] items-center text-default-400">
          <Spinner />
          <span className="sr-only">{t('dashboard.loading')}</span>
        </div>
      ) : failed ? (
        <p className="flex h-[3.25rem] items-center text-sm text-danger">{t('dashboard.loadFailed')}</p>
      ) : (
        <div className="min-w-0">
          <p className={cn('truncate text-2xl font-semibold tabular-nums text-foreground', valueClassName)}>{value}</p>
          <p className="mt-1 text-xs break-words text-default-500">{hint}</p>
        </div>
      )}
    </div>
  );
}
