import { cva } from 'class-variance-authority';
import { useTranslation } from 'react-i18next';

const chip = cva('inline-flex whitespace-nowrap rounded-md px-2 py-0.5 text-xs font-medium', {
  variants: {
    tone: {
      danger: 'bg-danger/10 text-danger',
      success: 'bg-success/10 text-success',
      default: 'bg-default-100 text-default-600',
    },
  },
  defaultVariants: { tone: 'default' },
});

const TONES: Record<string, 'danger' | 'success' | 'default'> = {
  invalid: 'danger',
  ready: 'default',
  committed: 'success',
  valid: 'success',
  duplicate: 'default',
  conflict: 'danger',
  inserted: 'success',
  undone: 'default',
};

/** A batch's or a row's status; a status the page does not know shows its raw value. */
export function MigrationStatusChip({ status }: { status: string }) {
  const { t } = useTranslation('migration');
  const known = status in TONES;
  return <span className={chip({ tone: TONES[status] ?? 'default' })}>{known ? t(`status.${status}`) : status}</span>;
}
