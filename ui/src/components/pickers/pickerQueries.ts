export type PickerQuery = Record<string, string | number | null | undefined>;

/** The query entries that have a value: an empty one is left out of the request and of the key. */
export function presentEntries(query?: PickerQuery): Record<string, string | number> {
  const present: Record<string, string | number> = {};
  for (const [name, value] of Object.entries(query ?? {})) {
    if (value !== undefined && value !== null && value !== '') present[name] = value;
  }
  return present;
}

/**
 * The query keys of picker lists, in the request cache of the signed-in identity. A page whose change
 * alters a picker's entries invalidates that picker's path, e.g. a saved subject:
 * `client.invalidateQueries({ queryKey: pickerKeys.path(orgId, SUBJECT_PICKER_PATH) })`.
 */
export const pickerKeys = {
  all: (orgId: string) => ['pickers', orgId] as const,
  path: (orgId: string, path: string) => [...pickerKeys.all(orgId), path] as const,
  list: (orgId: string, path: string, query?: PickerQuery) => [...pickerKeys.path(orgId, path), presentEntries(query)] as const,
};

/** The list inside a list answer: the answer itself, else its first list among rows, data, list, items. */
export function pickerListOf(answer: unknown): unknown[] {
  if (Array.isArray(answer)) return answer;
  if (answer && typeof answer === 'object') {
    for (const member of ['rows', 'data', 'list', 'items']) {
      const value = (answer as Record<string, unknown>)[member];
      if (Array.isArray(value)) return value;
    }
  }
  return [];
}
