import { useTranslation } from 'react-i18next';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { cn } from '@/components/ui/cn';
import { balanceSideOf } from './ledgerFormat';

const look = {
  debit: 'bg-primary-50 text-primary',
  credit: 'bg-warning-50 text-warning',
} as const;

/** A balance's side as the service names it: 借/Dr in the primary colour, 贷/Cr in the warning colour, a muted dash for none. */
export function DirectionChip({ direction }: { direction: unknown }) {
  const { t } = useTranslation('ledger');
  const side = balanceSideOf(direction);
  if (!side) return <span className="text-default-400">{EMPTY_VALUE}</span>;
  return (
    <span data-side={side} className={cn('inline-flex rounded-full px-2 py-0.5 text-xs font-medium', look[side])}>
      {side === 'debit' ? t('common.debit') : t('common.credit')}
    </span>
  );
}
