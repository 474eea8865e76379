import { currentUserKey, onTokensChanged, onUserChanged } from '@/core/auth/tokenStore';

export type PickerQuery = Record<string, string | number | null | undefined>;

/** The request address without the service base: the path plus the query entries that have a value. */
export function pickerAddress(path: string, query?: PickerQuery): string {
  const params = new URLSearchParams();
  for (const [name, value] of Object.entries(query ?? {})) {
    if (value !== undefined && value !== null && value !== '') params.append(name, String(value));
  }
  const text = params.toString();
  return text ? `${path}?${text}` : path;
}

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

const lists = new Map<string, Promise<unknown[]>>();
let resetInstalled = false;

// Lists are the organisation's data: a sign-out or a different user or organisation must never be
// shown, or send back, what was loaded for the previous one.
function installReset() {
  if (resetInstalled) return;
  resetInstalled = true;
  onTokensChanged((tokens) => {
    if (!tokens) lists.clear();
  });
  onUserChanged(() => lists.clear());
}

/**
 * One request per signed-in identity and address for the life of the interface, shared by every
 * picker asking for it. A failed request is forgotten so that the next opening tries again.
 */
export function loadPickerList(address: string, load: () => Promise<unknown>): Promise<unknown[]> {
  installReset();
  const key = `${currentUserKey()}\n${address}`;
  const cached = lists.get(key);
  if (cached) return cached;
  const pending = load().then(pickerListOf);
  lists.set(key, pending);
  pending.catch(() => {
    if (lists.get(key) === pending) lists.delete(key);
  });
  return pending;
}

export function clearPickerCache(): void {
  lists.clear();
}
