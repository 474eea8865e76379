import { ChevronDown, X } from 'lucide-react';
import { useId, useState, type ComponentProps, type KeyboardEvent } from 'react';
import { cn } from './cn';
import { Input } from './Input';

export interface ComboboxProps extends Omit<ComponentProps<'input'>, 'value' | 'onChange' | 'role'> {
  value: string;
  /** Every change of the text, typed or chosen from the list. */
  onValueChange: (value: string) => void;
  options: readonly string[];
  /** Shows a remove button on each option. */
  onRemoveOption?: (option: string) => void;
  removeOptionLabel?: (option: string) => string;
  /** Accessible name of the list. */
  listLabel?: string;
  listClassName?: string;
}

/** Options matching the text; the whole list while the text is empty or is itself an option. */
function visibleOptions(options: readonly string[], text: string): readonly string[] {
  const wanted = text.trim().toLowerCase();
  if (!wanted || options.includes(text)) return options;
  return options.filter((option) => option.toLowerCase().includes(wanted));
}

/**
 * A text field with a list of suggestions: free text is allowed, the list opens on focus, arrow keys
 * move through it and Enter takes the highlighted option. Focus never leaves the field while the list
 * is used, so keyboard flow (Enter to the next field, say) stays with the caller's onKeyDown.
 */
export function Combobox({
  value,
  onValueChange,
  options,
  onRemoveOption,
  removeOptionLabel,
  listLabel,
  listClassName,
  className,
  onFocus,
  onBlur,
  onKeyDown,
  id,
  ...inputProps
}: ComboboxProps) {
  const generatedId = useId();
  const inputId = id ?? generatedId;
  const listId = `${inputId}-list`;
  const [open, setOpen] = useState(false);
  const [highlighted, setHighlighted] = useState(-1);
  const shown = visibleOptions(options, value);
  const expanded = open && shown.length > 0;
  const active = expanded && highlighted >= 0 && highlighted < shown.length ? highlighted : -1;

  const choose = (option: string) => {
    onValueChange(option);
    setOpen(false);
    setHighlighted(-1);
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // Keys that confirm an input-method composition (Chinese, Japanese…) belong to the IME, not to us.
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (!expanded) {
        setOpen(true);
        setHighlighted(event.key === 'ArrowDown' ? 0 : shown.length - 1);
      } else {
        const step = event.key === 'ArrowDown' ? 1 : -1;
        setHighlighted((active + step + shown.length) % shown.length);
      }
      return;
    }
    if (event.key === 'Escape' && expanded) {
      event.preventDefault();
      setOpen(false);
      return;
    }
    if (event.key === 'Delete' && active >= 0 && onRemoveOption) {
      // The remove buttons take no focus, so the keyboard reaches them through the highlighted option.
      event.preventDefault();
      onRemoveOption(shown[active]);
      setHighlighted(-1);
      return;
    }
    if (event.key === 'Enter' && active >= 0) choose(shown[active]);
    else if (event.key === 'Enter') setOpen(false);
    onKeyDown?.(event);
  };

  return (
    <div className="relative">
      <Input
        {...inputProps}
        id={inputId}
        role="combobox"
        aria-expanded={expanded}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={active >= 0 ? `${listId}-${active}` : undefined}
        autoComplete="off"
        value={value}
        className={cn('pr-9', className)}
        onChange={(event) => {
          onValueChange(event.target.value);
          setOpen(true);
          setHighlighted(-1);
        }}
        onFocus={(event) => {
          setOpen(true);
          onFocus?.(event);
        }}
        onBlur={(event) => {
          setOpen(false);
          setHighlighted(-1);
          onBlur?.(event);
        }}
        onKeyDown={handleKeyDown}
      />
      <ChevronDown
        aria-hidden
        className={cn(
          'pointer-events-none absolute top-1/2 right-3 size-4 -translate-y-1/2 text-default-400 transition-transform',
          expanded && 'rotate-180',
        )}
      />
      <ul
        id={listId}
        role="listbox"
        aria-label={listLabel}
        hidden={!expanded}
        className={cn(
          'absolute top-full right-0 left-0 z-30 mt-1.5 max-h-60 overflow-y-auto rounded-xl border border-divider bg-content1 p-1 text-sm text-foreground shadow-xl',
          listClassName,
        )}
      >
        {shown.map((option, index) => (
          <li
            key={option}
            id={`${listId}-${index}`}
            role="option"
            aria-selected={index === active}
            // Keep focus in the field: a click on the list must not blur it first.
            onMouseDown={(event) => event.preventDefault()}
            onMouseEnter={() => setHighlighted(index)}
            onClick={() => choose(option)}
            className={cn(
              'group flex cursor-pointer items-center gap-2 rounded-lg py-2 pr-1.5 pl-3',
              index === active && 'bg-default-100',
              option === value && 'font-medium',
            )}
          >
            <span className="min-w-0 flex-1 truncate">{option}</span>
            {onRemoveOption && (
              <button
                type="button"
                tabIndex={-1}
                aria-label={removeOptionLabel?.(option)}
                title={removeOptionLabel?.(option)}
                onClick={(event) => {
                  event.stopPropagation();
                  onRemoveOption(option);
                }}
                className="rounded-md p-1 text-default-400 opacity-60 transition hover:bg-default-200 hover:text-danger hover:opacity-100 group-aria-selected:opacity-100"
              >
                <X className="size-3.5" aria-hidden />
              </button>
            )}
          </li>
        ))}
      </ul>
    </div>
  );
}
