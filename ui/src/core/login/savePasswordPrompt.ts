import { useSyncExternalStore } from 'react';
import { savePassword } from './savedPasswords';

export interface SavePasswordRequest {
  company: string;
  username: string;
  password: string;
}

// The question is asked after the sign-in page has already given way to the program (a fresh
// identity rebuilds the whole routed tree), so it cannot live in the page's own state: it waits here
// and a prompt mounted beside the app shows it.
let pending: SavePasswordRequest | null = null;
const listeners = new Set<() => void>();

function publish(next: SavePasswordRequest | null) {
  pending = next;
  listeners.forEach((listener) => listener());
}

export function askToSavePassword(request: SavePasswordRequest): void {
  publish(request);
}

/** Closes the question; on yes the password is encrypted and kept. The clear text is dropped either way. */
export async function answerSavePassword(save: boolean): Promise<void> {
  const request = pending;
  publish(null);
  if (save && request) await savePassword(request.company, request.username, request.password);
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function usePendingSavePassword(): SavePasswordRequest | null {
  return useSyncExternalStore(subscribe, () => pending);
}
