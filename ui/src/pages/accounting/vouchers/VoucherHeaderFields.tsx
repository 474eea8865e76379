import { useId, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import { Input } from '@/components/ui/Input';
import type { EditorHeader } from './voucherLines';
import { isVoucherWord, VOUCHER_WORDS, type VoucherWord } from './voucherTypes';

export interface VoucherHeaderFieldsProps {
  header: EditorHeader;
  periodLabel: string;
  readOnly: boolean;
  onWordChange: (word: VoucherWord) => void;
  onNumberChange: (voucherNo: string) => void;
  onDateChange: (voucherDate: string) => void;
  /** Beside the fields: the common summaries while the voucher can be edited. */
  extra?: ReactNode;
}

function Field({ label, children }: { label: string; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={id} className="text-sm text-default-600">
        {label}
      </label>
      {children(id)}
    </div>
  );
}

const selectClass =
  'h-9 w-full rounded-lg border border-divider bg-content1 px-3 text-sm text-foreground shadow-xs outline-none focus-visible:border-primary focus-visible:ring-3 focus-visible:ring-primary/20 disabled:cursor-not-allowed disabled:opacity-60';

export function VoucherHeaderFields({ header, periodLabel, readOnly, onWordChange, onNumberChange, onDateChange, extra }: VoucherHeaderFieldsProps) {
  const { t } = useTranslation('vouchers');
  return (
    <>
      <Field label={t('create.fieldVoucherType')}>
        {(id) => (
          <select
            id={id}
            value={header.voucherType}
            disabled={readOnly}
            onChange={(event) => isVoucherWord(event.target.value) && onWordChange(event.target.value)}
            className={selectClass}
          >
            {VOUCHER_WORDS.map((word) => (
              <option key={word} value={word}>
                {word}
              </option>
            ))}
          </select>
        )}
      </Field>
      <Field label={t('create.fieldVoucherNo')}>
        {(id) => (
          <Input
            id={id}
            value={header.voucherNo}
            placeholder={t('create.voucherNoPlaceholder')}
            readOnly={readOnly}
            onChange={(event) => onNumberChange(event.target.value)}
            className={cn(readOnly && 'bg-default-50')}
          />
        )}
      </Field>
      <Field label={t('create.fieldVoucherDate')}>
        {(id) => (
          <Input
            id={id}
            type="date"
            value={header.voucherDate}
            readOnly={readOnly}
            onChange={(event) => onDateChange(event.target.value)}
            className={cn(readOnly && 'bg-default-50')}
          />
        )}
      </Field>
      <Field label={t('create.fieldPeriod')}>
        {(id) => <Input id={id} value={periodLabel} readOnly tabIndex={-1} className="bg-default-50 text-default-600" />}
      </Field>
      {extra && <div className="flex items-end">{extra}</div>}
    </>
  );
}
