import { readItem, removeItem, writeItem } from '@/core/auth/browserStorage';

/** Where a business destination that arrived while nobody was signed in waits for the shell. */
export const PARKED_DESTINATION_KEY = 'ops-business-destination';

type Opener = (path: string) => void;

// The signed-in shell's tab opener while the shell is up; without one nobody is signed in yet.
let opener: Opener | null = null;

/** The shell hands over its tab opener for as long as it is shown; the returned function takes it back. */
export function attachDestinationOpener(open: Opener): () => void {
  opener = open;
  return () => {
    if (opener === open) opener = null;
  };
}

/** Opens the destination as a tab, or parks it (a later one replaces it) until a shell is up. */
export function deliverBusinessDestination(path: string): void {
  if (opener) opener(path);
  else writeItem('session', PARKED_DESTINATION_KEY, path);
}

/** The parked destination, removed from storage so it opens once. */
export function takeParkedDestination(): string | null {
  const path = readItem('session', PARKED_DESTINATION_KEY);
  removeItem('session', PARKED_DESTINATION_KEY);
  return path && path.startsWith('/') ? path : null;
}
