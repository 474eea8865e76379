import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import { useLanguage } from '@/core/i18n/useLanguage';
import { FieldFrame, NavButton, type FieldInputProps } from './FieldFrame';
import { addMonths, isoMonth, readMonthText, thisMonth, withinBounds } from './dateText';
import { useDraftText } from './useDraftText';

export interface MonthFieldProps extends FieldInputProps {
  /** "YYYY-MM", or "" for no month. */
  value: string;
  onChange: (value: string) => void;
  min?: string;
  max?: string;
  size?: 'sm' | 'md';
}

/** A month typed or picked in the interface's language; the text is always YYYY-MM and never wraps. */
export function MonthField({ value, onChange, min, max, size, className, ...inputProps }: MonthFieldProps) {
  const { t } = useTranslation('common');
  const { language } = useLanguage();
  // Bounds limit the calendar and the arrows; a typed date beyond them still reaches the page (which may
  // say why it is refused) and is marked, as the browser's own field does.
  const read = (text: string) => readMonthText(text, language);
  const draft = useDraftText(value, read, onChange);
  const [open, setOpen] = useState(false);

  const step = (steps: number) => {
    const next = value ? addMonths(value, steps) : clampMonth(thisMonth(), min, max);
    if (withinBounds(next, min, max)) onChange(next);
    draft.discard();
  };

  return (
    <FieldFrame
      inputProps={inputProps}
      text={draft.text}
      invalid={draft.invalid || (value !== '' && !withinBounds(value, min, max))}
      placeholder={t('dateField.monthPlaceholder')}
      open={open}
      onOpenChange={setOpen}
      onType={draft.type}
      onSettle={draft.settle}
      onStep={step}
      size={size}
      className={cn('w-32', className)}
    >
      <MonthCalendar
        value={value}
        min={min}
        max={max}
        language={language}
        clearable={!inputProps.required}
        onPick={(month) => {
          onChange(month);
          draft.discard();
          setOpen(false);
        }}
      />
    </FieldFrame>
  );
}


function clampMonth(month: string, min?: string, max?: string) {
  if (min && month < min) return min;
  if (max && month > max) return max;
  return month;
}

interface MonthCalendarProps {
  value: string;
  min?: string;
  max?: string;
  language: string;
  clearable: boolean;
  onPick: (month: string) => void;
}

// Twelve months in four rows of three: up and down move a row.
const KEY_MOVES: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -3, ArrowDown: 3, PageUp: -12, PageDown: 12 };

function MonthCalendar({ value, min, max, language, clearable, onPick }: MonthCalendarProps) {
  const { t } = useTranslation('common');
  const [cursor, setCursor] = useState(() => clampMonth(value || thisMonth(), min, max));
  const grid = useRef<HTMLTableElement>(null);
  const moved = useRef(false);
  const year = +cursor.slice(0, 4);
  const current = thisMonth();

  useEffect(() => {
    if (!moved.current) return;
    moved.current = false;
    grid.current?.querySelector<HTMLElement>(`[data-month="${cursor}"]`)?.focus();
  }, [cursor]);

  const handleKeyDown = (event: KeyboardEvent) => {
    const by = KEY_MOVES[event.key];
    if (by === undefined) return;
    event.preventDefault();
    moved.current = true;
    setCursor(addMonths(cursor, by));
  };

  const monthName = new Intl.DateTimeFormat(language, { month: 'short', timeZone: 'UTC' });
  const fullName = new Intl.DateTimeFormat(language, { year: 'numeric', month: 'long', timeZone: 'UTC' });
  const yearName = new Intl.DateTimeFormat(language, { year: 'numeric', timeZone: 'UTC' }).format(new Date(Date.UTC(year, 0, 1)));
  const rows = [0, 1, 2, 3].map((row) => [1, 2, 3].map((column) => isoMonth(year, row * 3 + column)));

  return (
    <div className="flex w-56 flex-col gap-2">
      <div className="flex items-center justify-between">
        <NavButton label={t('dateField.previousYear')} onClick={() => setCursor(addMonths(cursor, -12))}>
          <ChevronLeft className="size-4" aria-hidden />
        </NavButton>
        <span className="font-medium" aria-live="polite">{yearName}</span>
        <NavButton label={t('dateField.nextYear')} onClick={() => setCursor(addMonths(cursor, 12))}>
          <ChevronRight className="size-4" aria-hidden />
        </NavButton>
      </div>
      <table ref={grid} role="grid" aria-label={yearName} className="w-full table-fixed border-collapse text-center" onKeyDown={handleKeyDown}>
        <tbody>
          {rows.map((row) => (
            <tr key={row[0]}>
              {row.map((month) => {
                const date = new Date(Date.UTC(year, +month.slice(5) - 1, 1));
                const allowed = withinBounds(month, min, max);
                return (
                  <td key={month} role="gridcell" aria-selected={month === value} className="p-0.5">
                    <button
                      type="button"
                      data-month={month}
                      data-focus-start={month === cursor ? '' : undefined}
                      tabIndex={month === cursor ? 0 : -1}
                      disabled={!allowed}
                      // The grid names the year, so the button's own text ("Dec", "12月") is its whole name.
                      title={fullName.format(date)}
                      aria-current={month === current ? 'date' : undefined}
                      onClick={() => onPick(month)}
                      className={cn(
                        'flex h-9 w-full items-center justify-center whitespace-nowrap rounded-md outline-none hover:bg-default-100 focus-visible:ring-2 focus-visible:ring-primary',
                        month === current && 'font-semibold text-primary',
                        month === value && 'bg-primary text-primary-foreground hover:bg-primary',
                        !allowed && 'cursor-not-allowed opacity-40 hover:bg-transparent',
                      )}
                    >
                      {monthName.format(date)}
                    </button>
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
      <div className="flex justify-between border-t border-divider pt-2 text-xs">
        {clearable ? (
          <button type="button" onClick={() => onPick('')} className="rounded-md px-2 py-1 text-default-600 hover:bg-default-100">
            {t('dateField.clear')}
          </button>
        ) : <span />}
        <button type="button" disabled={!withinBounds(current, min, max)} onClick={() => onPick(current)} className="rounded-md px-2 py-1 text-primary hover:bg-default-100 disabled:opacity-40">
          {t('dateField.thisMonth')}
        </button>
      </div>
    </div>
  );
}
