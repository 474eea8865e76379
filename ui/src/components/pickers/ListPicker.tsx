import { ChevronDown, Loader2, X } from 'lucide-react';
import { Popover } from 'radix-ui';
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { cva } from 'class-variance-authority';
import { cn } from '@/components/ui/cn';
import type { PickerQuery } from './pickerQueries';
import { usePickerList } from './usePickerList';

export interface PickerOption {
  label: string;
  description?: string;
}

/** What every picker takes; the six pickers add their own few inputs. */
export interface PickerProps<I> {
  value: string | null | undefined;
  onChange: (id: string | null, item: I | null) => void;
  label?: string;
  placeholder?: string;
  isRequired?: boolean;
  isDisabled?: boolean;
  size?: 'sm' | 'md';
  className?: string;
}

export interface ListPickerProps<I extends { id: unknown }> extends PickerProps<I> {
  path: string;
  query?: PickerQuery;
  optionOf: (item: I) => PickerOption;
  /** Entries that may be picked; the others stay out of the list but still name a value already set. */
  selectable?: (item: I) => boolean;
}

const field = cva(
  'flex w-full items-center rounded-lg border bg-content1 text-foreground transition-colors focus-within:border-primary',
  {
    variants: {
      size: { sm: 'h-8 text-xs', md: 'h-10 text-sm' },
      invalid: { true: 'border-danger', false: 'border-divider hover:border-default-400' },
      disabled: { true: 'pointer-events-none opacity-50', false: '' },
    },
    defaultVariants: { size: 'md', invalid: false, disabled: false },
  },
);

const idOf = (item: { id: unknown }) => String(item.id);

/**
 * A combo box over one service list. The list is loaded on the first opening, from a cache every
 * picker of the signed-in user shares; typing narrows it to the entries whose label holds the text.
 */
export function ListPicker<I extends { id: unknown }>({
  value,
  onChange,
  label,
  placeholder,
  isRequired,
  isDisabled,
  size = 'md',
  className,
  path,
  query,
  optionOf,
  selectable,
}: ListPickerProps<I>) {
  const { t } = useTranslation('selectors');
  const { items, loading, error, ensureLoaded } = usePickerList<I>(path, query);
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState<string | null>(null);
  const [highlighted, setHighlighted] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);
  const inputId = useId();
  const listId = useId();

  const selected = useMemo(() => (value ? items.find((item) => idOf(item) === value) ?? null : null), [items, value]);
  // A value given before the first opening needs the list to show its name.
  useEffect(() => {
    if (value && !selected && !loading && !error) ensureLoaded();
  }, [value, selected, loading, error, ensureLoaded]);

  const needle = (typed ?? '').trim().toLowerCase();
  const options = useMemo(
    () =>
      items
        .filter((item) => !selectable || selectable(item))
        .map((item) => ({ item, ...optionOf(item) }))
        .filter((option) => !needle || option.label.toLowerCase().includes(needle)),
    [items, optionOf, selectable, needle],
  );

  const openList = () => {
    if (isDisabled) return;
    ensureLoaded();
    setOpen(true);
    setHighlighted(0);
  };
  const closeList = () => {
    setOpen(false);
    setTyped(null);
  };
  const pick = (item: I | null) => {
    onChange(item ? idOf(item) : null, item);
    closeList();
  };
  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (!open) return openList();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setHighlighted((at) => (options.length ? (at + step + options.length) % options.length : 0));
    } else if (event.key === 'Enter' && open && options[highlighted]) {
      event.preventDefault();
      pick(options[highlighted].item);
    } else if (event.key === 'Escape' && open) {
      event.preventDefault();
      closeList();
    }
  };

  const shownLabel = label ?? undefined;
  return (
    <div className={cn('flex min-w-40 flex-col gap-1', className)}>
      {shownLabel && (
        // In a filter row (small size) the placeholder says what the field is; the label stays for screen readers only.
        <label htmlFor={inputId} className={cn('text-sm text-default-600', size === 'sm' && 'sr-only')}>
          {shownLabel}
          {isRequired && <span className="ml-0.5 text-danger">*</span>}
        </label>
      )}
      <Popover.Root open={open} onOpenChange={(next) => (next ? openList() : closeList())}>
        <Popover.Anchor asChild>
          <div className={field({ size, invalid: Boolean(error), disabled: Boolean(isDisabled) })}>
            <input
              ref={inputRef}
              id={inputId}
              role="combobox"
              aria-expanded={open}
              aria-controls={listId}
              aria-autocomplete="list"
              aria-invalid={Boolean(error) || undefined}
              aria-required={isRequired || undefined}
              aria-label={shownLabel ? undefined : placeholder}
              disabled={isDisabled}
              placeholder={placeholder}
              value={typed ?? (selected ? optionOf(selected).label.trim() : '')}
              onChange={(event) => {
                setTyped(event.target.value);
                setHighlighted(0);
                if (!open) openList();
              }}
              onClick={openList}
              onKeyDown={handleKeyDown}
              className="h-full min-w-0 flex-1 bg-transparent px-2.5 outline-none placeholder:text-default-400"
            />
            {value && !isRequired && !isDisabled && (
              <button type="button" aria-label={t('clear')} onClick={() => pick(null)} className="px-1 text-default-400 hover:text-foreground">
                <X className="size-3.5" aria-hidden />
              </button>
            )}
            <ChevronDown className="mr-2 size-4 shrink-0 text-default-400" aria-hidden />
          </div>
        </Popover.Anchor>
        <Popover.Portal>
          <Popover.Content
            align="start"
            sideOffset={4}
            onOpenAutoFocus={(event) => event.preventDefault()}
            onInteractOutside={(event) => {
              if (inputRef.current?.parentElement?.contains(event.target as Node)) event.preventDefault();
            }}
            className="z-50 max-h-72 w-(--radix-popover-trigger-width) min-w-56 overflow-auto rounded-lg border border-divider bg-content1 p-1 shadow-lg"
          >
            <ul id={listId} role="listbox" aria-label={shownLabel ?? placeholder}>
              {loading && (
                <li className="flex items-center gap-2 px-2 py-2 text-xs text-default-500">
                  <Loader2 className="size-3.5 animate-spin" aria-hidden />
                  {t('loading')}
                </li>
              )}
              {!loading && options.length === 0 && <li className="px-2 py-2 text-xs text-default-500">{t('empty')}</li>}
              {options.map((option, index) => {
                const id = idOf(option.item);
                return (
                  <li
                    key={id}
                    role="option"
                    aria-selected={id === value}
                    onMouseEnter={() => setHighlighted(index)}
                    onMouseDown={(event) => event.preventDefault()}
                    onClick={() => pick(option.item)}
                    className={cn(
                      'cursor-pointer rounded-md px-2 py-1.5',
                      index === highlighted && 'bg-default-100',
                      id === value && 'font-medium text-primary',
                    )}
                  >
                    <div className="whitespace-pre text-sm">{option.label}</div>
                    {option.description && <div className="text-xs text-default-500">{option.description}</div>}
                  </li>
                );
              })}
            </ul>
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
      {error && (
        <p role="alert" className="text-xs text-danger">
          {error}
        </p>
      )}
    </div>
  );
}
