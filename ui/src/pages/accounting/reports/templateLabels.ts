import type { TFunction } from 'i18next';

/** The four statement types, in the order the type select offers them; labels under `templates.templateType.<n>`. */
export const TEMPLATE_TYPES = ['BALANCE_SHEET', 'INCOME_STATEMENT', 'CASH_FLOW', 'EQUITY_CHANGE'] as const;
export const DATA_TYPES = ['GROUP', 'DIRECT', 'FORMULA'] as const;
export const FORMULA_TYPES = ['DIRECT', 'FORMULA', 'CUSTOM', 'CALCULATED'] as const;
export const ITEM_LEVELS = ['1', '2', '3', '4'] as const;

/** "—" for no type, the label for one of the four, any other value as it is. */
export function templateTypeLabel(t: TFunction<'ledger'>, type: unknown): string {
  const text = typeof type === 'string' ? type : '';
  if (!text) return '—';
  const index = (TEMPLATE_TYPES as readonly string[]).indexOf(text);
  return index < 0 ? text : t(`templates.templateType.${index + 1}`);
}

/** "—" for none, the label of a known formula type, any other value as it is. */
export function formulaTypeLabel(t: TFunction<'ledger'>, type: unknown): string {
  const text = typeof type === 'string' ? type : '';
  if (!text) return '—';
  return (FORMULA_TYPES as readonly string[]).includes(text) ? t(`templates.formulaType.${text}`) : text;
}

/** The list's search: the name contains the text, case ignored, surrounding blanks ignored. */
export function matchesTemplateSearch(name: unknown, search: string): boolean {
  const wanted = search.trim().toLowerCase();
  return !wanted || String(name ?? '').toLowerCase().includes(wanted);
}
