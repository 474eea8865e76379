import { useState } from 'react';
import { withinBounds } from './dateText';
import { useDraftText } from './useDraftText';

export interface CalendarFieldOptions {
  value: string;
  onChange: (value: string) => void;
  min?: string;
  max?: string;
  /** Reads typed text into the field's value ("YYYY-MM-DD" or "YYYY-MM"), undefined when it is none. */
  read: (text: string) => string | undefined;
  /** The value `steps` days or months from `value`. */
  add: (value: string, steps: number) => string;
  /** Where an empty field starts when stepped: today, or this month. */
  start: () => string;
}

const clamp = (value: string, min?: string, max?: string) => (min && value < min ? min : max && value > max ? max : value);

/**
 * What a day field and a month field share: the typed draft, the open calendar, the arrow steps and a
 * pick. Bounds limit the calendar and the arrows; a typed value beyond them still reaches the page
 * (which may say why it is refused) and is marked, as the browser's own field does.
 */
export function useCalendarField({ value, onChange, min, max, read, add, start }: CalendarFieldOptions) {
  const draft = useDraftText(value, read, onChange);
  const [open, setOpen] = useState(false);

  const step = (steps: number) => {
    const next = value ? add(value, steps) : clamp(start(), min, max);
    if (withinBounds(next, min, max)) onChange(next);
    draft.discard();
  };

  return {
    frame: {
      text: draft.text,
      invalid: draft.invalid || (value !== '' && !withinBounds(value, min, max)),
      open,
      onOpenChange: setOpen,
      onType: draft.type,
      onSettle: draft.settle,
      onStep: step,
    },
    pick: (picked: string) => {
      onChange(picked);
      draft.discard();
      setOpen(false);
    },
  };
}
