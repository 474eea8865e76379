import type { TFunction } from 'i18next';
import type { LineColumn } from '@/components/MasterDetailForm';
import { SubjectPicker } from '@/components/pickers/SubjectPicker';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { Input } from '@/components/ui/Input';
import { cn } from '@/components/ui/cn';
import { formatCents, readCents } from '../cents';
import type { EditorLine } from './voucherLines';

export interface VoucherLineColumnsOptions {
  readOnly: boolean;
  onLineChange: (key: string, change: Partial<EditorLine>) => void;
}

type AmountSide = 'debitAmount' | 'creditAmount';

/** More than two decimals: the totals count it rounded, and the service will refuse it as typed. */
const isImprecise = (text: string) => readCents(text)?.exact === false;

export function voucherLineColumns(t: TFunction<'vouchers'>, { readOnly, onLineChange }: VoucherLineColumnsOptions): LineColumn<EditorLine>[] {
  const amountColumn = (side: AmountSide, header: string, labelKey: 'create.lineDebit' | 'create.lineCredit'): LineColumn<EditorLine> => ({
    key: side,
    label: header,
    width: 160,
    align: 'end',
    render: (line, index) => {
      if (readOnly) {
        const read = readCents(line[side]);
        return <span className="tabular-nums">{read && read.cents !== 0 ? formatCents(read.cents) : ''}</span>;
      }
      const imprecise = isImprecise(line[side]);
      return (
        <Input
          type="number"
          inputMode="decimal"
          step="0.01"
          aria-label={t(labelKey, { n: index + 1 })}
          aria-invalid={imprecise || undefined}
          title={imprecise ? t('create.amountPrecision') : undefined}
          placeholder={t('create.amountPlaceholder')}
          value={line[side]}
          onChange={(event) => onLineChange(line.key, { [side]: event.target.value })}
          className="h-8 text-right tabular-nums [appearance:textfield] [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none"
        />
      );
    },
  });

  return [
    { key: 'no', label: t('create.col.no'), width: 56, align: 'center', render: (_line, index) => <span className="text-default-500">{index + 1}</span> },
    {
      key: 'summary',
      label: t('create.col.summary'),
      width: 220,
      render: (line, index) =>
        readOnly ? (
          <span>{line.summary || EMPTY_VALUE}</span>
        ) : (
          <Input
            aria-label={t('create.lineSummary', { n: index + 1 })}
            placeholder={t('create.summaryPlaceholder')}
            value={line.summary}
            onChange={(event) => onLineChange(line.key, { summary: event.target.value })}
            className="h-8"
          />
        ),
    },
    {
      key: 'subject',
      label: t('create.col.subject'),
      width: 240,
      render: (line) =>
        readOnly ? (
          <span className={cn(!line.subjectName && 'text-default-400')}>{line.subjectName || EMPTY_VALUE}</span>
        ) : (
          <SubjectPicker
            size="sm"
            leafOnly
            label=""
            value={line.subjectId}
            onChange={(subjectId, subject) => onLineChange(line.key, { subjectId, subjectName: subject?.name ?? '' })}
          />
        ),
    },
    amountColumn('debitAmount', t('create.col.debit'), 'create.lineDebit'),
    amountColumn('creditAmount', t('create.col.credit'), 'create.lineCredit'),
  ];
}
