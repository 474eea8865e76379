import { CalendarDays } from 'lucide-react';
import { Popover } from 'radix-ui';
import { useRef, type ComponentProps, type KeyboardEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';

export type FieldInputProps = Omit<ComponentProps<'input'>, 'value' | 'onChange' | 'type' | 'defaultValue' | 'min' | 'max' | 'size'>;

export interface FieldFrameProps {
  inputProps: FieldInputProps;
  text: string;
  invalid: boolean;
  placeholder: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onType: (text: string) => void;
  onSettle: () => void;
  /** ArrowUp / ArrowDown in the text: one step of the field's unit. */
  onStep: (steps: number) => void;
  size?: 'sm' | 'md';
  className?: string;
  /** The calendar drawn inside the pop-over; it takes the focus when it opens. */
  children: ReactNode;
}

/**
 * The text field and its calendar button, shared by the date and month fields. The button stays out of
 * the Tab order (Alt+ArrowDown opens the calendar from the text) so a filter row costs one Tab per field.
 */
export function FieldFrame({ inputProps, text, invalid, placeholder, open, onOpenChange, onType, onSettle, onStep, size = 'md', className, children }: FieldFrameProps) {
  const { t } = useTranslation('common');
  const input = useRef<HTMLInputElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const { onKeyDown, onBlur, disabled, readOnly, className: inputClass, ...rest } = inputProps;
  // A read-only date (a posted voucher's) is shown, never changed: no steps, no calendar.
  const fixed = disabled || readOnly;

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    onKeyDown?.(event);
    if (event.defaultPrevented || fixed) return;
    if (event.altKey && event.key === 'ArrowDown') {
      event.preventDefault();
      onOpenChange(true);
    } else if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      onStep(event.key === 'ArrowUp' ? 1 : -1);
    }
  };

  return (
    <Popover.Root open={open && !fixed} onOpenChange={onOpenChange}>
      <Popover.Anchor asChild>
        <div
          data-slot="date-field"
          className={cn(
            'relative flex w-40 min-w-0 items-center rounded-lg border border-divider bg-content1 shadow-xs transition-[border-color,box-shadow]',
            'focus-within:border-primary focus-within:ring-3 focus-within:ring-primary/20',
            invalid && 'border-danger ring-danger/20',
            disabled && 'cursor-not-allowed opacity-50',
            size === 'sm' ? 'h-8' : 'h-9',
            className,
          )}
        >
          <input
            ref={input}
            type="text"
            inputMode="numeric"
            autoComplete="off"
            spellCheck={false}
            placeholder={placeholder}
            aria-invalid={invalid || undefined}
            aria-keyshortcuts="Alt+ArrowDown"
            disabled={disabled}
            readOnly={readOnly}
            {...rest}
            value={text}
            onChange={(event) => onType(event.target.value)}
            onKeyDown={handleKeyDown}
            onBlur={(event) => {
              onBlur?.(event);
              onSettle();
            }}
            className={cn(
              'h-full w-full min-w-0 bg-transparent pl-3 pr-8 whitespace-nowrap tabular-nums text-foreground outline-none placeholder:text-default-400 disabled:cursor-not-allowed',
              size === 'sm' ? 'text-xs' : 'text-sm',
              inputClass,
            )}
          />
          <Popover.Trigger
            type="button"
            tabIndex={-1}
            disabled={fixed}
            aria-label={t('dateField.openCalendar')}
            className="absolute right-1 flex size-7 items-center justify-center rounded-md text-default-500 hover:bg-default-100 hover:text-foreground"
          >
            <CalendarDays className="size-4" aria-hidden />
          </Popover.Trigger>
        </div>
      </Popover.Anchor>
      <Popover.Portal>
        <Popover.Content
          ref={content}
          aria-label={t('dateField.calendar')}
          align="start"
          sideOffset={4}
          onOpenAutoFocus={(event) => {
            // The chosen day (or today), not the first button, so the arrows start where the value is.
            event.preventDefault();
            content.current?.querySelector<HTMLElement>('[data-focus-start]')?.focus();
          }}
          onCloseAutoFocus={(event) => {
            // Back to the text, where the keyboard was before the calendar opened.
            event.preventDefault();
            input.current?.focus();
          }}
          className="z-50 rounded-xl border border-divider bg-content1 p-3 text-sm shadow-xl"
        >
          {children}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

export function NavButton({ label, onClick, children }: { label: string; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" aria-label={label} onClick={onClick} className="flex size-7 items-center justify-center rounded-md text-default-600 hover:bg-default-100">
      {children}
    </button>
  );
}
