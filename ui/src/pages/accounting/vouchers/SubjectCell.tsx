import { Popover } from 'radix-ui';
import { useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import { matchSubjects, resolveSubject, type SubjectOption } from './subjectOptions';
import type { EditorLine } from './voucherLines';

export interface SubjectCellProps {
  line: EditorLine;
  index: number;
  options: SubjectOption[];
  loading: boolean;
  onChange: (change: Partial<EditorLine>) => void;
  /** Enter after the subject is settled: the editor moves on. */
  onEnter: () => void;
  /** Up and down while the list is closed: the editor moves between lines. */
  onVerticalKey: (event: KeyboardEvent<HTMLInputElement>) => void;
  /** The cell was entered: the editor loads the list and the pinyin initials. */
  onFocus: () => void;
}

const MAX_SHOWN = 200;

/** The text a line's subject shows: what was typed, else the chosen subject with its whole path. */
export function subjectCellText(line: EditorLine, options: readonly SubjectOption[]): string {
  if (line.subjectQuery !== null) return line.subjectQuery;
  if (!line.subjectId) return '';
  return options.find((option) => option.id === line.subjectId)?.label ?? line.subjectName;
}

export const chosenSubject = (option: SubjectOption): Partial<EditorLine> => ({ subjectId: option.id, subjectName: option.label, subjectQuery: null });

/**
 * A voucher line's subject: a combo box over the leaf subjects. Typing takes the old subject off the
 * line at once, and leaving the cell settles the text: a subject it names, nothing when it is empty,
 * else the text stays and the line says it names no subject.
 */
export function SubjectCell({ line, index, options, loading, onChange, onEnter, onVerticalKey, onFocus }: SubjectCellProps) {
  const { t } = useTranslation('vouchers');
  const [open, setOpen] = useState(false);
  const [highlighted, setHighlighted] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);
  const listId = useId();
  const text = subjectCellText(line, options);
  const shown = useMemo(() => matchSubjects(options, line.subjectQuery ?? '').slice(0, MAX_SHOWN), [options, line.subjectQuery]);
  const unresolved = line.subjectQuery !== null && line.subjectQuery.trim() !== '';

  const pick = (option: SubjectOption) => {
    onChange(chosenSubject(option));
    setOpen(false);
  };
  /** Settles typed text; true when the line now has a subject or is rightly empty. */
  const settle = (): boolean => {
    if (line.subjectQuery === null) return true;
    if (!line.subjectQuery.trim()) {
      onChange({ subjectId: null, subjectName: '', subjectQuery: null });
      return true;
    }
    const found = resolveSubject(options, line.subjectQuery);
    if (found) onChange(chosenSubject(found));
    return found !== null;
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && open) {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setHighlighted((at) => (shown.length ? (at + step + shown.length) % shown.length : 0));
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      onVerticalKey(event);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (open && line.subjectQuery !== null && shown[highlighted]) {
        pick(shown[highlighted]);
        onEnter();
      } else if (settle()) {
        setOpen(false);
        onEnter();
      }
    } else if (event.key === 'Escape' && open) {
      event.preventDefault();
      setOpen(false);
    }
  };

  return (
    <div className="flex flex-col gap-0.5">
      <Popover.Root open={open} onOpenChange={setOpen}>
        <Popover.Anchor asChild>
          <input
            ref={inputRef}
            role="combobox"
            aria-expanded={open}
            aria-controls={listId}
            aria-autocomplete="list"
            aria-label={t('create.lineSubject', { n: index + 1 })}
            aria-invalid={unresolved || undefined}
            data-line={index}
            data-cell="subject"
            placeholder={t('create.subjectPlaceholder')}
            value={text}
            title={text || undefined}
            onFocus={(event) => {
              onFocus();
              event.currentTarget.select();
            }}
            onChange={(event) => {
              onChange({ subjectQuery: event.target.value, subjectId: null, subjectName: '' });
              setHighlighted(0);
              setOpen(true);
            }}
            onBlur={() => {
              settle();
              setOpen(false);
            }}
            onKeyDown={handleKeyDown}
            className={cn(
              'h-8 w-full min-w-0 rounded-lg border border-divider bg-content1 px-2.5 text-sm text-foreground outline-none',
              'placeholder:text-default-400 focus-visible:border-primary focus-visible:ring-3 focus-visible:ring-primary/20',
              'aria-invalid:border-danger aria-invalid:ring-danger/20',
            )}
          />
        </Popover.Anchor>
        <Popover.Portal>
          <Popover.Content
            align="start"
            sideOffset={4}
            onOpenAutoFocus={(event) => event.preventDefault()}
            onCloseAutoFocus={(event) => event.preventDefault()}
            onInteractOutside={(event) => {
              if (inputRef.current?.contains(event.target as Node)) event.preventDefault();
            }}
            className="z-50 max-h-72 min-w-80 overflow-auto rounded-lg border border-divider bg-content1 p-1 shadow-lg"
          >
            <ul id={listId} role="listbox" aria-label={t('create.col.subject')}>
              {loading && <li className="px-2 py-2 text-xs text-default-500">{t('create.subjectsLoading')}</li>}
              {!loading && shown.length === 0 && <li className="px-2 py-2 text-xs text-default-500">{t('create.subjectsNone')}</li>}
              {shown.map((option, at) => (
                <li
                  key={option.id}
                  role="option"
                  aria-selected={at === highlighted}
                  onMouseEnter={() => setHighlighted(at)}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => pick(option)}
                  className={cn('cursor-pointer rounded-md px-2 py-1.5 text-sm', at === highlighted && 'bg-default-100')}
                >
                  <span className="mr-2 tabular-nums text-default-500">{option.code}</span>
                  {option.path}
                </li>
              ))}
            </ul>
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
    </div>
  );
}
