import { cva } from 'class-variance-authority';
import { useTranslation } from 'react-i18next';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { orDash } from '@/components/format/orDash';
import { RECEIPT_SOURCES, RECEIPT_STATUSES } from './receiptForm';

const chip = cva('inline-flex items-center whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium', {
  variants: {
    tone: {
      success: 'bg-success-50 text-success',
      warning: 'bg-warning-50 text-warning',
      neutral: 'bg-default-100 text-default-600',
    },
  },
});

/** The status chip; an unknown status reads "—". */
export function ReceiptStatusChip({ status }: { status: unknown }) {
  const { t } = useTranslation('funds');
  const known = RECEIPT_STATUSES.find((s) => s.value === status);
  if (!known) return <span className="text-default-400">{EMPTY_VALUE}</span>;
  return <span className={chip({ tone: known.tone })}>{t(`receipt.status.${known.value}`)}</span>;
}

/** The source's text; a value the page does not know is shown as received, "—" when absent. */
export function useSourceText() {
  const { t } = useTranslation('funds');
  return (source: unknown) => {
    const known = RECEIPT_SOURCES.find((s) => s.value === source);
    return known ? t(`receipt.source.${known.key}`) : orDash(source);
  };
}
