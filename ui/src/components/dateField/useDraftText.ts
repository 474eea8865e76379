import { useEffect, useState } from 'react';

/** The last number group has its full width (or the text closes with 日/月, or ends in a year): typing cannot extend it. */
export function looksFinished(text: string): boolean {
  const trimmed = text.trim();
  if (/[日月]$/u.test(trimmed)) return true;
  const last = /(\d+)$/.exec(trimmed)?.[1] ?? '';
  return last.length === 2 || last.length === 4 || last.length === 8 || last.length === 6;
}

/**
 * The text being typed into a date or month field. A finished value goes out as soon as it is typed, so a
 * filter follows the keyboard as it did with the browser's own field; "2026-02-3" on its way to
 * "2026-02-30" goes nowhere until the field is left. Half-typed text stays on screen without reaching the
 * page, and leaving the field shows the value again in its one written form.
 */
export function useDraftText(value: string, read: (text: string) => string | undefined, onChange: (value: string) => void) {
  const [draft, setDraft] = useState<string | null>(null);

  // The page changed the value itself (a reset, a preset): what was being typed no longer applies.
  useEffect(() => {
    setDraft((current) => (current !== null && read(current) !== value ? null : current));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a new value from outside matters here
  }, [value]);

  const send = (text: string) => {
    const next = read(text);
    if (next !== undefined && next !== value) onChange(next);
  };

  const type = (text: string) => {
    setDraft(text);
    if (!text.trim() || looksFinished(text)) send(text);
  };

  const settle = () => {
    if (draft !== null) send(draft);
    setDraft(null);
  };

  const invalid = draft !== null && read(draft) === undefined;
  return { text: draft ?? value, invalid, type, settle, discard: () => setDraft(null) };
}
