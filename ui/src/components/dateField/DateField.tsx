import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import { useLanguage } from '@/core/i18n/useLanguage';
import { FieldFrame, NavButton, type FieldInputProps } from './FieldFrame';
import { addDays, addMonthsToDay, monthWeeks, readDayText, todayIso, withinBounds } from './dateText';
import { useDraftText } from './useDraftText';

export interface DateFieldProps extends FieldInputProps {
  /** "YYYY-MM-DD", or "" for no date. */
  value: string;
  onChange: (value: string) => void;
  min?: string;
  max?: string;
  size?: 'sm' | 'md';
}

/**
 * A date typed or picked in the interface's language, never the browser's: the text is always
 * YYYY-MM-DD, the calendar names its months and weekdays in the language shown, and the value the page
 * gets is the ISO day the browser's own field would have given.
 */
export function DateField({ value, onChange, min, max, size, className, ...inputProps }: DateFieldProps) {
  const { t } = useTranslation('common');
  const { language } = useLanguage();
  // Bounds limit the calendar and the arrows; a typed date beyond them still reaches the page (which may
  // say why it is refused) and is marked, as the browser's own field does.
  const read = (text: string) => readDayText(text, language);
  const draft = useDraftText(value, read, onChange);
  const [open, setOpen] = useState(false);

  const step = (steps: number) => {
    const next = value ? addDays(value, steps) : clampDay(todayIso(), min, max);
    if (withinBounds(next, min, max)) onChange(next);
    draft.discard();
  };

  return (
    <FieldFrame
      inputProps={inputProps}
      text={draft.text}
      invalid={draft.invalid || (value !== '' && !withinBounds(value, min, max))}
      placeholder={t('dateField.dayPlaceholder')}
      open={open}
      onOpenChange={setOpen}
      onType={draft.type}
      onSettle={draft.settle}
      onStep={step}
      size={size}
      className={className}
    >
      <DayCalendar
        value={value}
        min={min}
        max={max}
        language={language}
        clearable={!inputProps.required}
        onPick={(day) => {
          onChange(day);
          draft.discard();
          setOpen(false);
        }}
      />
    </FieldFrame>
  );
}

function clampDay(day: string, min?: string, max?: string) {
  if (min && day < min) return min;
  if (max && day > max) return max;
  return day;
}

interface DayCalendarProps {
  value: string;
  min?: string;
  max?: string;
  language: string;
  clearable: boolean;
  onPick: (day: string) => void;
}

const KEY_MOVES: Record<string, (day: string, shift: boolean) => string> = {
  ArrowLeft: (day) => addDays(day, -1),
  ArrowRight: (day) => addDays(day, 1),
  ArrowUp: (day) => addDays(day, -7),
  ArrowDown: (day) => addDays(day, 7),
  PageUp: (day, shift) => addMonthsToDay(day, shift ? -12 : -1),
  PageDown: (day, shift) => addMonthsToDay(day, shift ? 12 : 1),
};

function DayCalendar({ value, min, max, language, clearable, onPick }: DayCalendarProps) {
  const { t } = useTranslation('common');
  const [cursor, setCursor] = useState(() => clampDay(value || todayIso(), min, max));
  const grid = useRef<HTMLTableElement>(null);
  const moved = useRef(false);
  const [year, month] = cursor.split('-').map(Number);
  const weeks = monthWeeks(year, month, language);
  const today = todayIso();

  useEffect(() => {
    if (!moved.current) return;
    moved.current = false;
    grid.current?.querySelector<HTMLElement>(`[data-day="${cursor}"]`)?.focus();
  }, [cursor]);

  const moveTo = (day: string) => {
    moved.current = true;
    setCursor(day);
  };

  const handleKeyDown = (event: KeyboardEvent) => {
    const weekRow = weeks.find((week) => week.includes(cursor));
    let next: string | undefined = KEY_MOVES[event.key]?.(cursor, event.shiftKey);
    if (event.key === 'Home') next = weekRow?.[0];
    if (event.key === 'End') next = weekRow?.[6];
    if (!next) return;
    event.preventDefault();
    moveTo(next);
  };

  const caption = new Intl.DateTimeFormat(language, { year: 'numeric', month: 'long', timeZone: 'UTC' }).format(utc(year, month, 1));
  const weekday = new Intl.DateTimeFormat(language, { weekday: 'short', timeZone: 'UTC' });
  const dayName = new Intl.DateTimeFormat(language, { dateStyle: 'full', timeZone: 'UTC' });

  return (
    <div className="flex w-64 flex-col gap-2">
      <div className="flex items-center justify-between">
        <NavButton label={t('dateField.previousMonth')} onClick={() => setCursor(addMonthsToDay(cursor, -1))}>
          <ChevronLeft className="size-4" aria-hidden />
        </NavButton>
        <span className="font-medium" aria-live="polite">{caption}</span>
        <NavButton label={t('dateField.nextMonth')} onClick={() => setCursor(addMonthsToDay(cursor, 1))}>
          <ChevronRight className="size-4" aria-hidden />
        </NavButton>
      </div>
      <table ref={grid} role="grid" aria-label={caption} className="w-full table-fixed border-collapse text-center" onKeyDown={handleKeyDown}>
        <thead>
          <tr>
            {weeks[0].map((day) => (
              <th key={day} scope="col" className="pb-1 text-xs font-normal text-default-500">
                {weekday.format(utcOf(day))}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {weeks.map((week) => (
            <tr key={week[0]}>
              {week.map((day) => {
                const inMonth = +day.slice(5, 7) === month;
                const allowed = withinBounds(day, min, max);
                return (
                  <td key={day} role="gridcell" aria-selected={day === value} className="p-0.5">
                    <button
                      type="button"
                      data-day={day}
                      data-focus-start={day === cursor ? '' : undefined}
                      tabIndex={day === cursor ? 0 : -1}
                      disabled={!allowed}
                      aria-label={dayName.format(utcOf(day))}
                      aria-current={day === today ? 'date' : undefined}
                      onClick={() => onPick(day)}
                      className={cn(
                        'flex h-8 w-full items-center justify-center rounded-md tabular-nums outline-none hover:bg-default-100 focus-visible:ring-2 focus-visible:ring-primary',
                        !inMonth && 'text-default-500',
                        day === today && 'font-semibold text-primary',
                        day === value && 'bg-primary text-primary-foreground hover:bg-primary',
                        !allowed && 'cursor-not-allowed opacity-40 hover:bg-transparent',
                      )}
                    >
                      {+day.slice(8)}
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
        <button type="button" disabled={!withinBounds(today, min, max)} onClick={() => onPick(today)} className="rounded-md px-2 py-1 text-primary hover:bg-default-100 disabled:opacity-40">
          {t('dateField.today')}
        </button>
      </div>
    </div>
  );
}

const utc = (year: number, month: number, day: number) => new Date(Date.UTC(year, month - 1, day));
const utcOf = (iso: string) => {
  const [year, month, day] = iso.split('-').map(Number);
  return utc(year, month, day);
};
