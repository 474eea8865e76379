import { Settings2 } from 'lucide-react';
import { Popover } from 'radix-ui';
import { useState } from 'react';
import { Button } from '@/components/ui/Button';
import { type BooksSwitch, useBooksSettings } from './useBooksSettings';

export interface BooksSettingOption {
  key: BooksSwitch;
  label: string;
  hint?: string;
}

export interface BooksSettingsMenuProps {
  label: string;
  options: BooksSettingOption[];
  /** Toasts after a switch was saved or could not be. */
  saved: string;
  failed: string;
}

/** A settings button whose popover holds one checkbox per switch of the books' settings. */
export function BooksSettingsMenu({ label, options, saved, failed }: BooksSettingsMenuProps) {
  const [opened, setOpened] = useState(false);
  const books = useBooksSettings(opened, { saved, failed });
  return (
    <Popover.Root onOpenChange={(open) => open && setOpened(true)}>
      <Popover.Trigger asChild>
        <Button size="sm" variant="outline">
          <Settings2 className="size-4" aria-hidden />
          {label}
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align="end"
          sideOffset={6}
          className="z-50 flex max-w-sm flex-col gap-3 rounded-lg border border-divider bg-content1 p-3 text-sm shadow-lg"
        >
          {options.map((option) => (
            <label key={option.key} className="flex cursor-pointer items-start gap-2">
              <input
                type="checkbox"
                className="mt-0.5 size-4 shrink-0 accent-primary"
                checked={books.isOn(option.key)}
                disabled={!books.ready}
                onChange={() => books.toggle(option.key)}
              />
              <span className="flex flex-col gap-0.5">
                {option.label}
                {option.hint && <span className="text-xs text-default-500">{option.hint}</span>}
              </span>
            </label>
          ))}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
