import { Loader2, Plus, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';

export interface LineColumn<L> {
  key: string;
  label: ReactNode;
  width?: number | string;
  align?: 'start' | 'center' | 'end';
  /** The cell; pages put their inputs here and report edits through `onLinesChange`. */
  render: (line: L, index: number) => ReactNode;
}

export interface MasterDetailFormProps<L> {
  title: string;
  loading?: boolean;
  error?: string | null;
  /** The header fields; laid out one to three across by window width. */
  fields: ReactNode;
  lines: L[];
  lineColumns: LineColumn<L>[];
  lineKey: (line: L, index: number) => string;
  onLinesChange?: (lines: L[]) => void;
  /** Makes the line a press of the add button appends. */
  newLine?: () => L;
  readOnly?: boolean;
  emptyLinesText?: string;
  attachments?: ReactNode;
  footer?: ReactNode;
  secondaryActions?: ReactNode;
  primaryActions?: ReactNode;
  onSave?: () => void;
  saving?: boolean;
  className?: string;
}

const alignClass = { start: 'text-left', center: 'text-center', end: 'text-right' } as const;

/** A document with header fields and lines, such as a voucher: the frame, the line table and the save row. */
export function MasterDetailForm<L>({
  title,
  loading,
  error,
  fields,
  lines,
  lineColumns,
  lineKey,
  onLinesChange,
  newLine,
  readOnly = false,
  emptyLinesText,
  attachments,
  footer,
  secondaryActions,
  primaryActions,
  onSave,
  saving = false,
  className,
}: MasterDetailFormProps<L>) {
  const { t } = useTranslation('common');
  const editable = !readOnly;
  const handleAdd = () => newLine && onLinesChange?.([...lines, newLine()]);
  const handleDelete = (index: number) => onLinesChange?.(lines.filter((_, at) => at !== index));

  return (
    <section className={cn('card flex flex-col gap-5 rounded-xl border border-divider bg-content1 p-5', className)}>
      <div className="flex items-center gap-2">
        <h2 className="text-base font-semibold text-foreground">{title}</h2>
        {loading && <Loader2 className="size-4 animate-spin text-default-500" role="status" aria-label={t('dataTable.loading')} />}
      </div>
      {error && (
        <p role="alert" className="text-sm text-danger">
          {error}
        </p>
      )}
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">{fields}</div>

      <div className="flex flex-col gap-2">
        <div className="flex items-center justify-between">
          <h3 className="text-sm font-medium text-foreground">{t('masterDetail.linesHeader')}</h3>
          {editable && newLine && (
            <Button variant="outline" size="sm" onClick={handleAdd}>
              <Plus className="size-4" aria-hidden />
              {t('masterDetail.addRow')}
            </Button>
          )}
        </div>
        <div className="overflow-x-auto rounded-lg border border-divider">
          <table aria-label={t('masterDetail.linesAriaLabel', { title })} className="w-full border-collapse text-sm">
            <thead className="bg-default-100 text-xs text-default-600">
              <tr>
                {lineColumns.map((column) => (
                  <th key={column.key} scope="col" style={column.width !== undefined ? { width: column.width } : undefined} className={cn('px-3 py-2 font-medium', alignClass[column.align ?? 'start'])}>
                    {column.label}
                  </th>
                ))}
                {editable && (
                  <th scope="col" className="w-16 px-3 py-2 text-center font-medium">
                    {t('masterDetail.opsColumn')}
                  </th>
                )}
              </tr>
            </thead>
            <tbody>
              {lines.map((line, index) => (
                <tr key={lineKey(line, index)} className="border-t border-divider">
                  {lineColumns.map((column) => (
                    <td key={column.key} className={cn('px-3 py-1.5', alignClass[column.align ?? 'start'])}>
                      {column.render(line, index)}
                    </td>
                  ))}
                  {editable && (
                    <td className="w-16 px-3 py-1.5 text-center">
                      <button
                        type="button"
                        aria-label={t('masterDetail.deleteRow')}
                        onClick={() => handleDelete(index)}
                        className="rounded-md p-1 text-default-500 hover:bg-danger-50 hover:text-danger"
                      >
                        <Trash2 className="size-4" aria-hidden />
                      </button>
                    </td>
                  )}
                </tr>
              ))}
              {lines.length === 0 && (
                <tr>
                  <td colSpan={lineColumns.length + (editable ? 1 : 0)} className="px-3 py-8 text-center text-sm text-default-500">
                    {emptyLinesText ?? t('masterDetail.emptyLines')}
                  </td>
                </tr>
              )}
            </tbody>
          </table>
        </div>
      </div>

      {attachments && (
        <div className="flex flex-col gap-2">
          <h3 className="text-sm font-medium text-foreground">{t('masterDetail.attachments')}</h3>
          {attachments}
        </div>
      )}
      {footer}
      <div className="flex flex-wrap items-center justify-end gap-2">
        {secondaryActions}
        {primaryActions ??
          (editable && onSave && (
            <Button onClick={onSave} disabled={saving}>
              {saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
              {t('masterDetail.save')}
            </Button>
          ))}
      </div>
    </section>
  );
}
