// Web storage that may be missing, disabled or full. A storage counts as usable only when a probe
// item can be written and removed; unusable storages are skipped, so every read answers null and
// every write is dropped instead of throwing into the sign-in flow.

export type StorageArea = 'local' | 'session';

const PROBE_KEY = '__test__';
const probed = new WeakMap<Storage, boolean>();

function area(which: StorageArea): Storage | undefined {
  try {
    return which === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return undefined; // some browsers throw on mere access when storage is disabled
  }
}

function usable(which: StorageArea): Storage | undefined {
  const storage = area(which);
  if (!storage) return undefined;
  let ok = probed.get(storage);
  if (ok === undefined) {
    try {
      storage.setItem(PROBE_KEY, PROBE_KEY);
      storage.removeItem(PROBE_KEY);
      ok = true;
    } catch {
      ok = false;
    }
    probed.set(storage, ok);
  }
  return ok ? storage : undefined;
}

export function readItem(which: StorageArea, key: string): string | null {
  try {
    return usable(which)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeItem(which: StorageArea, key: string, value: string): void {
  try {
    usable(which)?.setItem(key, value);
  } catch {
    // quota exceeded: the value is simply not kept
  }
}

export function removeItem(which: StorageArea, key: string): void {
  try {
    usable(which)?.removeItem(key);
  } catch {
    // nothing to undo
  }
}

export function isStorageUsable(which: StorageArea): boolean {
  return usable(which) !== undefined;
}
