import type { CustomFeeItem } from './customFeeItemsApi';

export const MAX_FEE_ITEM_NAME = 10;

/** The rows of this page whose name holds the trimmed text, ignoring case; the service never sees it. */
export function filterByName(rows: CustomFeeItem[], text: string): CustomFeeItem[] {
  const wanted = text.trim().toLowerCase();
  return wanted ? rows.filter((r) => (r.name ?? '').toLowerCase().includes(wanted)) : rows;
}

/** "2025-03-01T08:30:00.000Z" reads 2025-03-01 08:30:00: the first 19 characters with the T as a blank. */
export function createdText(createdate: string | null | undefined): string {
  return createdate ? createdate.slice(0, 19).replace('T', ' ') : '—';
}

export type NameProblem = 'nameRequired' | 'nameTooLong';

/** Why a name cannot be saved, counting characters rather than UTF-16 units. */
export function nameProblem(name: string): NameProblem | null {
  const trimmed = name.trim();
  if (!trimmed) return 'nameRequired';
  if ([...trimmed].length > MAX_FEE_ITEM_NAME) return 'nameTooLong';
  return null;
}
