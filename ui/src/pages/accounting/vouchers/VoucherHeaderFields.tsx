import { useId, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import { Input } from '@/components/ui/Input';
import { DateField } from '@/components/dateField/DateField';
import type { EditorHeader } from './voucherLines';
import { isVoucherWord, VOUCHER_WORDS, type VoucherWord } from './voucherTypes';

export interface VoucherHeaderFieldsProps {
  header: EditorHeader;
  periodLabel: string;
  readOnly: boolean;
  /** The number is the coding rule's preview: shown, not typed. */
  numberFromRule?: boolean;
  onWordChange: (word: VoucherWord) => void;
  onNumberChange: (voucherNo: string) => void;
  onDateChange: (voucherDate: string) => void;
  onFieldChange: (change: Partial<Pick<EditorHeader, 'attachmentCount' | 'originalDocNo' | 'remark'>>) => void;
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

/** Digits only, at most four: the count of paper documents behind the voucher. */
const attachmentCountOf = (text: string): number | null => (/^\d{0,4}$/.test(text.trim()) ? Number(text.trim() || '0') : null);

export function VoucherHeaderFields({ header, periodLabel, readOnly, numberFromRule = false, onWordChange, onNumberChange, onDateChange, onFieldChange, extra }: VoucherHeaderFieldsProps) {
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
            readOnly={readOnly || numberFromRule}
            title={numberFromRule ? t('create.voucherNoFromRule') : undefined}
            onChange={(event) => onNumberChange(event.target.value)}
            className={cn((readOnly || numberFromRule) && 'bg-default-50')}
          />
        )}
      </Field>
      <Field label={t('create.fieldVoucherDate')}>
        {(id) => (
          <DateField
            id={id}
            value={header.voucherDate}
            readOnly={readOnly}
            onChange={(value) => onDateChange(value)}
            className={cn(readOnly && 'bg-default-50')}
          />
        )}
      </Field>
      <Field label={t('create.fieldPeriod')}>
        {(id) => <Input id={id} value={periodLabel} readOnly tabIndex={-1} className="bg-default-50 text-default-600" />}
      </Field>
      <Field label={t('create.fieldAttachmentCount')}>
        {(id) => (
          <Input
            id={id}
            inputMode="numeric"
            value={String(header.attachmentCount)}
            readOnly={readOnly}
            onChange={(event) => {
              const count = attachmentCountOf(event.target.value);
              if (count !== null) onFieldChange({ attachmentCount: count });
            }}
            title={t('create.attachmentCountInvalid')}
            className={cn('tabular-nums', readOnly && 'bg-default-50')}
          />
        )}
      </Field>
      <Field label={t('create.fieldOriginalDocNo')}>
        {(id) => (
          <Input id={id} value={header.originalDocNo} maxLength={100} readOnly={readOnly} onChange={(event) => onFieldChange({ originalDocNo: event.target.value })} className={cn(readOnly && 'bg-default-50')} />
        )}
      </Field>
      <Field label={t('create.fieldRemark')}>
        {(id) => <Input id={id} value={header.remark} maxLength={500} readOnly={readOnly} onChange={(event) => onFieldChange({ remark: event.target.value })} className={cn(readOnly && 'bg-default-50')} />}
      </Field>
      {extra && <div className="flex items-end">{extra}</div>}
    </>
  );
}
