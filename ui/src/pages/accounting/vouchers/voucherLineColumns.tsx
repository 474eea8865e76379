import type { TFunction } from 'i18next';
import type { KeyboardEvent } from 'react';
import type { LineColumn } from '@/components/MasterDetailForm';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { AuxiliaryItemPicker } from '@/components/pickers/AuxiliaryItemPicker';
import { Input } from '@/components/ui/Input';
import { cn } from '@/components/ui/cn';
import { fieldText, parseAmount } from '@/core/money/money';
import { editingAmountText, settledAmountText } from './amountText';
import { yuanCentsOf } from './foreignAmount';
import type { AmountSide, LineCell } from './lineKeys';
import { lineProblems } from './lineProblems';
import { SubjectCell, subjectCellText } from './SubjectCell';
import type { SubjectOption } from './subjectOptions';
import type { EditorLine } from './voucherLines';

export interface VoucherLineColumnsOptions {
  readOnly: boolean;
  subjects: SubjectOption[];
  subjectsLoading: boolean;
  onLineChange: (key: string, change: Partial<EditorLine>) => void;
  onSummaryTyped: (index: number, text: string) => void;
  /** Every key in a cell passes here first: Enter, arrows, "=" and Space move or fill. */
  onCellKeyDown: (event: KeyboardEvent<HTMLInputElement>, index: number, cell: LineCell) => void;
  onEnter: (index: number, cell: LineCell) => void;
  onSubjectFocus: () => void;
  /** Subject id → currency of the subjects kept in a foreign currency; none, and the column is left out. */
  currencies?: Record<string, string>;
}

export function voucherLineColumns(t: TFunction<'vouchers'>, options: VoucherLineColumnsOptions): LineColumn<EditorLine>[] {
  const { readOnly, subjects, subjectsLoading, onLineChange, onSummaryTyped, onCellKeyDown, onEnter, onSubjectFocus, currencies = {} } = options;

  // The yuan follows original × rate on the side the line already uses (debit for a new line).
  const foreignChange = (line: EditorLine, change: Pick<EditorLine, 'originalAmount' | 'rate'>): Partial<EditorLine> => {
    const next = { ...line, ...change };
    const cents = yuanCentsOf(next.originalAmount, next.rate);
    if (cents === undefined) return change;
    const side: AmountSide = line.creditAmount.trim() && !line.debitAmount.trim() ? 'creditAmount' : 'debitAmount';
    return { ...change, [side]: cents === 0 ? '' : fieldText(cents), [side === 'debitAmount' ? 'creditAmount' : 'debitAmount']: '' };
  };

  const foreignColumn: LineColumn<EditorLine> = {
    key: 'foreign',
    label: t('create.col.foreign'),
    width: 230,
    render: (line, index) => {
      const currency = line.subjectId ? currencies[line.subjectId] : undefined;
      if (!currency) return null;
      if (readOnly)
        return (
          <span className="tabular-nums text-default-600">
            {line.rate ? t('create.foreignShown', { currency, original: settledAmountText(line.originalAmount), rate: line.rate }) : currency}
          </span>
        );
      return (
        <div className="flex items-center gap-1">
          <span className="w-9 shrink-0 text-xs text-default-500">{currency}</span>
          <Input
            inputMode="decimal"
            autoComplete="off"
            aria-label={t('create.lineOriginal', { n: index + 1, currency })}
            value={line.originalAmount}
            onChange={(event) => onLineChange(line.key, foreignChange(line, { originalAmount: event.target.value, rate: line.rate }))}
            onBlur={() => {
              const settled = settledAmountText(line.originalAmount);
              if (settled !== line.originalAmount) onLineChange(line.key, { originalAmount: settled });
            }}
            className="h-8 text-right tabular-nums"
          />
          <span className="text-xs text-default-500">×</span>
          <Input
            inputMode="decimal"
            autoComplete="off"
            aria-label={t('create.lineRate', { n: index + 1 })}
            value={line.rate}
            onChange={(event) => onLineChange(line.key, foreignChange(line, { originalAmount: line.originalAmount, rate: event.target.value }))}
            className="h-8 w-24 shrink-0 text-right tabular-nums"
          />
        </div>
      );
    },
  };

  const keptType = (line: EditorLine) => (line.subjectId ? subjects.find((subject) => subject.id === line.subjectId)?.auxiliaryType : undefined);

  // Shown once any subject keeps auxiliary accounting; a line names an item only where its subject does.
  const auxiliaryColumn: LineColumn<EditorLine> = {
    key: 'auxiliary',
    label: t('create.col.auxiliary'),
    width: 200,
    render: (line, index) => {
      const typeId = keptType(line);
      if (!typeId) return null;
      return (
        <AuxiliaryItemPicker
          typeId={typeId}
          size="sm"
          isDisabled={readOnly}
          label={t('create.lineAuxiliary', { n: index + 1 })}
          placeholder={t('create.auxiliaryPlaceholder')}
          value={line.auxiliaryId}
          onChange={(id) => onLineChange(line.key, { auxiliaryId: id, auxiliaryType: id ? typeId : null })}
        />
      );
    },
  };

  const amountColumn = (side: AmountSide, header: string, labelKey: 'create.lineDebit' | 'create.lineCredit'): LineColumn<EditorLine> => ({
    key: side,
    label: header,
    width: 160,
    align: 'end',
    render: (line, index) => {
      if (readOnly) {
        const read = parseAmount(line[side]);
        return <span className={cn('tabular-nums', read.kind === 'ok' && read.cents < 0 && 'text-danger')}>{read.kind === 'ok' && read.cents !== 0 ? settledAmountText(line[side]) : ''}</span>;
      }
      const read = parseAmount(line[side]);
      const wrong = read.kind === 'invalid' || read.kind === 'tooPrecise';
      // A negative amount is a red-ink correction (a reversal's lines): drawn red, as on paper.
      const red = read.kind === 'ok' && read.cents < 0;
      return (
        // A text field: a number field changes a focused amount by arrow keys and the mouse wheel.
        <Input
          inputMode="decimal"
          autoComplete="off"
          aria-label={t(labelKey, { n: index + 1 })}
          aria-invalid={wrong || undefined}
          data-line={index}
          data-cell={side}
          placeholder={t('create.amountPlaceholder')}
          value={line[side]}
          onFocus={(event) => {
            const input = event.currentTarget;
            const editing = editingAmountText(line[side]);
            input.select();
            if (editing === line[side]) return;
            onLineChange(line.key, { [side]: editing });
            // The new text replaces the selection; select it again once drawn, so typing overwrites it.
            requestAnimationFrame(() => document.activeElement === input && input.select());
          }}
          onBlur={() => {
            const settled = settledAmountText(line[side]);
            if (settled !== line[side]) onLineChange(line.key, { [side]: settled });
          }}
          onKeyDown={(event) => onCellKeyDown(event, index, side)}
          onChange={(event) => onLineChange(line.key, { [side]: event.target.value })}
          className={cn('h-8 text-right tabular-nums', red && 'text-danger')}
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
      render: (line, index) => {
        if (readOnly) return <span>{line.summary || EMPTY_VALUE}</span>;
        const problems = lineProblems(line);
        return (
          <div className="flex flex-col gap-0.5">
            <Input
              aria-label={t('create.lineSummary', { n: index + 1 })}
              autoComplete="off"
              data-line={index}
              data-cell="summary"
              placeholder={t('create.summaryPlaceholder')}
              value={line.summary}
              onKeyDown={(event) => onCellKeyDown(event, index, 'summary')}
              onChange={(event) => onSummaryTyped(index, event.target.value)}
              className="h-8"
            />
            {problems.length > 0 && (
              // The line says at once what keeps it from being saved as shown.
              <p role="alert" data-testid={`line-problem-${index + 1}`} className="text-xs text-danger">
                {problems.map((problem) => t(problem, { subject: line.subjectQuery?.trim() ?? '' })).join(t('create.problemSeparator'))}
              </p>
            )}
          </div>
        );
      },
    },
    {
      key: 'subject',
      label: t('create.col.subject'),
      width: 280,
      render: (line, index) =>
        readOnly ? (
          <span className={cn(!line.subjectId && 'text-default-400')}>{subjectCellText(line, subjects) || EMPTY_VALUE}</span>
        ) : (
          <SubjectCell
            line={line}
            index={index}
            options={subjects}
            loading={subjectsLoading}
            // Another subject keeps another type, or none: the item chosen for the old one no longer applies.
            onChange={(change) =>
              onLineChange(line.key, change.subjectId !== undefined && change.subjectId !== line.subjectId ? { ...change, auxiliaryType: null, auxiliaryId: null } : change)
            }
            onEnter={() => onEnter(index, 'subject')}
            onVerticalKey={(event) => onCellKeyDown(event, index, 'subject')}
            onFocus={onSubjectFocus}
          />
        ),
    },
    ...(subjects.some((subject) => subject.auxiliaryType) ? [auxiliaryColumn] : []),
    ...(Object.keys(currencies).length > 0 ? [foreignColumn] : []),
    amountColumn('debitAmount', t('create.col.debit'), 'create.lineDebit'),
    amountColumn('creditAmount', t('create.col.credit'), 'create.lineCredit'),
  ];
}
