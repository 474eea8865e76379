import type { TFunction } from 'i18next';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatDate, formatDateTime } from '@/components/format/formatDate';
import { cn } from '@/components/ui/cn';
import { flagIsTrue } from './codeRecords';
import type { ColumnConfig } from './codeTables';

const chip = 'inline-flex items-center whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium';
const tones = {
  success: 'bg-success-50 text-success',
  warning: 'bg-warning-50 text-warning',
  danger: 'bg-danger-50 text-danger',
  primary: 'bg-primary-50 text-primary',
  neutral: 'bg-default-100 text-default-600',
} as const;
type Tone = keyof typeof tones;

const OPERATION_TONES: Record<string, Tone> = { CREATE: 'success', ENABLE: 'success', UPDATE: 'primary', DISABLE: 'warning', DELETE: 'danger' };

const Chip = ({ tone, children }: { tone: Tone; children: string }) => <span className={cn(chip, tones[tone])}>{children}</span>;

/** One cell of a maintenance table, drawn by its column's kind; missing values show a dash. */
export function CodeCell({ column, value, t }: { column: ColumnConfig; value: unknown; t: TFunction<'code'> }) {
  const raw = value === null || value === undefined ? '' : String(value);
  const option = (v: string) => (column.options ? t(`options.${column.options}.${v}`, { defaultValue: v }) : v);
  switch (column.cell) {
    case 'status':
      return <Chip tone={raw === '1' ? 'success' : 'neutral'}>{t(raw === '1' ? 'options.status.1' : 'options.status.0')}</Chip>;
    case 'required':
      return flagIsTrue(value) ? <Chip tone="warning">{t('options.required.1')}</Chip> : <Chip tone="neutral">{t('options.required.0')}</Chip>;
    default:
  }
  if (!raw.trim()) return <span className={column.cell === 'center' || column.cell === 'monoCenter' ? 'block text-center' : undefined}>{EMPTY_VALUE}</span>;
  switch (column.cell) {
    case 'primaryChip':
      return <Chip tone="primary">{option(raw)}</Chip>;
    case 'operation':
      return <Chip tone={OPERATION_TONES[raw] ?? 'neutral'}>{option(raw)}</Chip>;
    case 'option':
      return <>{option(raw)}</>;
    case 'mono':
      return <span className="font-mono">{raw}</span>;
    case 'monoCenter':
      return <span className="block text-center font-mono">{raw}</span>;
    case 'center':
      return <span className="block text-center">{raw}</span>;
    case 'dateTime':
      return <>{formatDateTime(raw)}</>;
    case 'date':
      return <>{formatDate(raw)}</>;
    default:
      return <>{raw}</>;
  }
}
