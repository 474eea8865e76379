import { useTranslation } from 'react-i18next';
import { Spinner } from '@/components/Spinner';
import { cn } from '@/components/ui/cn';
import type { ReportLine } from './reportApi';
import { isComparisonMode } from './comparison';
import { formatReportAmount, indentOf, numberOf, type AmountUnit } from './reportFormat';

export interface StatementTableProps {
  /** Already in line order. */
  lines: ReportLine[];
  unit: AmountUnit;
  loading?: boolean;
  /** The key group of the page's texts: `reportItems` or `reportGenerate`. */
  texts: 'reportItems' | 'reportGenerate';
  className?: string;
  /** Opens the general ledger behind a line; lines that read no subject are not offered it. */
  onOpenLedger?: (line: ReportLine) => void;
  /** What the comparison column holds: a month, YEAR_TO_DATE or YEAR_OPENING; it names the column. */
  comparison?: string;
}

const chipClass = (positive: boolean) =>
  cn('ml-2 inline-flex rounded-md px-1.5 py-0.5 text-xs', positive ? 'bg-success/10 text-success' : 'bg-danger/10 text-danger');

/** The five columns of a statement: item, line, this period, the comparison period, and the change with its rate. */
export function StatementTable({ lines, unit, loading = false, texts, className, onOpenLedger, comparison = '' }: StatementTableProps) {
  const { t } = useTranslation('ledger');
  const head = 'border-b border-divider px-3 py-2 text-xs font-medium text-default-500';
  const cell = 'border-b border-divider px-3 py-2 tabular-nums';
  return (
    <table aria-label={t(`${texts}.tableAriaLabel`)} className={cn('statement-table w-full border-collapse text-sm', className)}>
      <thead>
        <tr>
          <th className={cn(head, 'min-w-[200px] text-left')}>{t(`${texts}.col.item`)}</th>
          <th className={cn(head, 'w-16 text-center')}>{t(`${texts}.col.lineNumber`)}</th>
          <th className={cn(head, 'text-right')}>{t(`${texts}.col.amount`)}</th>
          <th className={cn(head, 'text-right')}>{isComparisonMode(comparison) ? t(`reportComparison.column.${comparison}`) : t(`${texts}.col.comparison`)}</th>
          <th className={cn(head, 'text-right')}>{t(`${texts}.col.change`)}</th>
        </tr>
      </thead>
      <tbody>
        {loading ? (
          <tr>
            <td colSpan={5} className="px-3 py-8 text-center text-default-500">
              <span className="inline-flex items-center gap-2">
                <Spinner />
                {t('reportItems.loading')}
              </span>
            </td>
          </tr>
        ) : lines.length === 0 ? (
          <tr>
            <td colSpan={5} className="px-3 py-8 text-center text-default-500">
              {t(`${texts}.empty`)}
            </td>
          </tr>
        ) : (
          lines.map((line, index) => {
            const change = numberOf(line.changeAmount);
            const rate = typeof line.changeRate === 'string' && line.changeRate !== '' ? line.changeRate : null;
            // A heading's sum is its total line's; printed forms leave the heading's amounts blank.
            const heading = line.isHeading === true;
            return (
              <tr key={`${line.itemId ?? ''}-${index}`}>
                <td className={cell} style={{ paddingLeft: 12 + indentOf(line.itemLevel) }}>
                  {onOpenLedger && (line.subjectCodes?.length ?? 0) > 0 ? (
                    <button
                      type="button"
                      className="text-left text-primary underline-offset-2 hover:underline print:text-inherit print:no-underline"
                      title={t('reportItems.openLedger', { codes: line.subjectCodes?.join(t('text.listSeparator', { ns: 'common' })) })}
                      onClick={() => onOpenLedger(line)}
                    >
                      {line.itemName || '—'}
                    </button>
                  ) : (
                    line.itemName || '—'
                  )}
                </td>
                <td className={cn(cell, 'text-center')}>{line.lineNumber ?? '—'}</td>
                <td className={cn(cell, 'text-right')}>{heading ? '' : formatReportAmount(line.amount, unit)}</td>
                <td className={cn(cell, 'text-right')}>{heading ? '' : formatReportAmount(line.comparisonAmount, unit)}</td>
                <td className={cn(cell, 'text-right')}>
                  {!heading && (
                    <>
                      <span className={cn(change > 0 && 'text-success', change < 0 && 'text-danger')}>{formatReportAmount(line.changeAmount, unit)}</span>
                      {rate && <span className={chipClass(!(change < 0))}>{rate}</span>}
                    </>
                  )}
                </td>
              </tr>
            );
          })
        )}
      </tbody>
    </table>
  );
}
