import { RotateCcw, Search } from 'lucide-react';
import { useId, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { DateField } from '@/components/dateField/DateField';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { usePeriodCodes } from '../reports/usePeriodMonths';

/** A filter row: its fields, then Search and Reset. */
export function LedgerFilterRow({ children, onSearch, onReset }: { children: ReactNode; onSearch: () => void; onReset: () => void }) {
  const { t } = useTranslation('ledger');
  return (
    <div className="flex flex-wrap items-end gap-3">
      {children}
      <Button size="sm" onClick={onSearch}>
        <Search className="size-4" aria-hidden />
        {t('common.search')}
      </Button>
      <Button variant="outline" size="sm" onClick={onReset}>
        <RotateCcw className="size-4" aria-hidden />
        {t('common.reset')}
      </Button>
    </div>
  );
}

export interface FilterInputProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  type?: 'text' | 'date';
  placeholder?: string;
  className?: string;
}

/** A labelled text or date field of a filter row. */
export function FilterInput({ label, value, onChange, type = 'text', placeholder, className = 'w-36' }: FilterInputProps) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-xs text-default-600">
        {label}
      </label>
      {type === 'date' ? (
        <DateField id={id} size="sm" value={value} onChange={onChange} className={className} />
      ) : (
        <Input id={id} value={value} placeholder={placeholder} onChange={(event) => onChange(event.target.value)} className={`h-8 text-xs ${className}`} />
      )}
    </div>
  );
}

export interface PeriodCodeFieldProps {
  label: string;
  allLabel: string;
  value: string;
  onChange: (code: string) => void;
}

/**
 * A period chosen among the books' own: a typed month without a period only ever found nothing. A code
 * the page was opened with stays offered while the list lacks it, so the filter shown is the one applied.
 */
export function PeriodCodeField({ label, allLabel, value, onChange }: PeriodCodeFieldProps) {
  const id = useId();
  const codes = usePeriodCodes() ?? [];
  const offered = value && !codes.includes(value) ? [value, ...codes.slice().reverse()] : codes.slice().reverse();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-xs text-default-600">
        {label}
      </label>
      <select id={id} value={value} onChange={(event) => onChange(event.target.value)} className="h-8 w-36 rounded-lg border border-divider bg-content1 px-2 text-xs text-foreground">
        <option value="">{allLabel}</option>
        {offered.map((code) => (
          <option key={code} value={code}>
            {code}
          </option>
        ))}
      </select>
    </div>
  );
}
