import { cva } from 'class-variance-authority';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';

const statusChip = cva('inline-flex items-center whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium', {
  variants: {
    tone: {
      default: 'bg-default-100 text-default-600',
      warning: 'bg-warning-50 text-warning',
      success: 'bg-success-50 text-success',
      primary: 'bg-primary-50 text-primary',
      danger: 'bg-danger-50 text-danger',
    },
  },
  defaultVariants: { tone: 'default' },
});

const TONES = ['default', 'warning', 'success', 'primary', 'danger'] as const;

const isKnownStatus = (status: unknown): status is 0 | 1 | 2 | 3 | 4 =>
  typeof status === 'number' && Number.isInteger(status) && status >= 0 && status <= 4;

/** The status's text, "未知状态" for one the interface does not know. */
export function useStatusText() {
  const { t } = useTranslation('vouchers');
  return (status: unknown) => (isKnownStatus(status) ? t(`status.${status}`) : t('status.unknown'));
}

export interface VoucherStatusChipProps {
  status: number | null | undefined;
  className?: string;
}

export function VoucherStatusChip({ status, className }: VoucherStatusChipProps) {
  const statusText = useStatusText();
  return <span className={cn(statusChip({ tone: isKnownStatus(status) ? TONES[status] : 'default' }), className)}>{statusText(status)}</span>;
}
