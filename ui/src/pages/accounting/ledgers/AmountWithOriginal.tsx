import { formatAmount } from '@/components/format/formatAmount';
import type { AmountValue } from '../accountingApi';

export interface AmountWithOriginalProps {
  yuan: AmountValue;
  /** The same figure in the subject's own currency; left out for a subject kept in yuan. */
  original?: AmountValue;
  currency?: string | null;
}

/** A yuan amount and, under it, the amount in the currency the subject is kept in. */
export function AmountWithOriginal({ yuan, original, currency }: AmountWithOriginalProps) {
  const shown = formatAmount(yuan);
  if (!currency || original === null || original === undefined) return shown;
  return (
    <span className="inline-flex flex-col items-end">
      <span>{shown}</span>
      <span className="text-xs text-default-500">{formatAmount(original, currency)}</span>
    </span>
  );
}
