import { fieldText, parseAmount } from '@/core/money/money';

/** The text of a cell after leaving it: a readable amount in the display form, anything else as typed. */
export function settledAmountText(text: string): string {
  const read = parseAmount(text);
  return read.kind === 'ok' ? fieldText(read.cents) : text;
}

/** The text to edit on entering a cell: the separators go, so the caret moves over digits only. */
export const editingAmountText = (text: string): string => (parseAmount(text).kind === 'ok' ? text.replace(/,/g, '') : text);
