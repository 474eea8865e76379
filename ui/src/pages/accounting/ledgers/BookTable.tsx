import { useTranslation } from 'react-i18next';
import { formatAmount } from '@/components/format/formatAmount';
import { cn } from '@/components/ui/cn';
import { centsText } from '@/core/money/money';
import type { BookRow } from './bookApi';
import type { PrintedLine } from './bookPages';
import { voucherNoText } from './ledgerFormat';

export interface BookTableProps {
  lines: PrintedLine[];
  /** The detail ledger shows each entry's voucher; the general ledger has none. */
  withVoucher: boolean;
  ariaLabel: string;
  className?: string;
  /** A subject kept in a foreign currency: its amounts in that currency stand beside the yuan. */
  currency?: string | null;
}

const money = (cents: number) => formatAmount(centsText(cents));

/** The three-column ruling: date, voucher, summary, debit, credit, 借或贷 and balance. */
export function BookTable({ lines, withVoucher, ariaLabel, className, currency }: BookTableProps) {
  const { t } = useTranslation('ledger');
  const head = 'border border-divider px-2 py-1.5 text-xs font-medium text-default-600';
  const cell = 'border border-divider px-2 py-1 tabular-nums';
  const amountCell = cn(cell, 'text-right');
  const original = (cents: number | undefined, blankZero: boolean) => (cents === undefined || (blankZero && cents === 0) ? '' : money(cents));
  const summaryOf = (row: BookRow) => (row.rowKind === 'ENTRY' ? row.summary : t(`book.rowKind.${row.rowKind}`));
  return (
    <table aria-label={ariaLabel} className={cn('book-table w-full border-collapse text-sm', className)}>
      <thead>
        <tr>
          <th className={cn(head, 'w-28')}>{t('book.col.date')}</th>
          {withVoucher && <th className={cn(head, 'w-24')}>{t('book.col.voucher')}</th>}
          <th className={cn(head, 'text-left')}>{t('book.col.summary')}</th>
          <th className={cn(head, 'w-36 text-right')}>{t('book.col.debit')}</th>
          <th className={cn(head, 'w-36 text-right')}>{t('book.col.credit')}</th>
          {currency && <th className={cn(head, 'w-32 text-right')}>{t('book.col.originalDebit', { currency })}</th>}
          {currency && <th className={cn(head, 'w-32 text-right')}>{t('book.col.originalCredit', { currency })}</th>}
          <th className={cn(head, 'w-16')}>{t('book.col.side')}</th>
          <th className={cn(head, 'w-36 text-right')}>{t('book.col.balance')}</th>
          {currency && <th className={cn(head, 'w-32 text-right')}>{t('book.col.originalBalance', { currency })}</th>}
        </tr>
      </thead>
      <tbody>
        {lines.map((line, index) => {
          if (line.kind !== 'row') {
            return (
              <tr key={`carried-${index}`} className="book-carried font-medium">
                <td className={cell} />
                {withVoucher && <td className={cell} />}
                <td className={cell}>{t(line.kind === 'carriedOut' ? 'book.carriedOut' : 'book.carriedIn')}</td>
                <td className={amountCell}>{money(line.debitCents)}</td>
                <td className={amountCell}>{money(line.creditCents)}</td>
                {currency && <td className={amountCell} />}
                {currency && <td className={amountCell} />}
                <td className={cn(cell, 'text-center')}>{line.balanceSide}</td>
                <td className={amountCell}>{money(line.balanceCents)}</td>
                {currency && <td className={amountCell} />}
              </tr>
            );
          }
          const { row } = line;
          const entry = row.rowKind === 'ENTRY';
          return (
            <tr key={`${row.rowKind}-${row.period}-${index}`} className={cn(!entry && 'book-total font-medium', row.rowKind === 'YEAR_TOTAL' && 'book-year')} data-row-kind={row.rowKind}>
              <td className={cn(cell, 'text-center')}>{row.voucherDate}</td>
              {withVoucher && <td className={cn(cell, 'text-center')}>{entry ? voucherNoText(row.voucherType, row.voucherNo) : ''}</td>}
              <td className={cell}>{summaryOf(row)}</td>
              <td className={amountCell}>{entry && row.debitCents === 0 ? '' : row.rowKind === 'OPENING' ? '' : money(row.debitCents)}</td>
              <td className={amountCell}>{entry && row.creditCents === 0 ? '' : row.rowKind === 'OPENING' ? '' : money(row.creditCents)}</td>
              {currency && <td className={amountCell}>{row.rowKind === 'OPENING' ? '' : original(row.originalDebitCents, entry)}</td>}
              {currency && <td className={amountCell}>{row.rowKind === 'OPENING' ? '' : original(row.originalCreditCents, entry)}</td>}
              <td className={cn(cell, 'text-center')}>{row.balanceSide}</td>
              <td className={amountCell}>{money(row.balanceCents)}</td>
              {currency && <td className={amountCell}>{original(row.originalBalanceCents, false)}</td>}
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
