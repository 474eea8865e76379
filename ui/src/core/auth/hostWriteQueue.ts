import { invokeHost, isCommandNotFound } from '@/core/host';

export type HostWriteResult = { ok: true } | { ok: false; error: Error };

// Another program may hold the session lock for a moment; two short waits cover a normal write
// there without keeping a sign-in waiting for long.
const LOCK_BUSY_DELAYS_MS = [100, 200];

let tail: Promise<HostWriteResult> = Promise.resolve({ ok: true });

/**
 * Runs a session write or clear on the host after every earlier one has finished, so the host sees
 * them in the order the page made them. The promise never rejects: a failed write is its result, and
 * it does not stop later writes.
 */
export function queueHostWrite(command: string, args: Record<string, unknown> = {}): Promise<HostWriteResult> {
  const run = tail.then(() => attempt(command, args));
  tail = run;
  return run;
}

/** Resolves once every write queued so far has finished, whatever its outcome. */
export async function waitForHostWrites(): Promise<void> {
  let seen: Promise<HostWriteResult>;
  do {
    seen = tail;
    await seen;
  } while (seen !== tail); // a write queued while waiting belongs to "so far" too
}

async function attempt(command: string, args: Record<string, unknown>): Promise<HostWriteResult> {
  for (let tries = 0; ; tries++) {
    try {
      await invokeHost(command, args);
      return { ok: true };
    } catch (error) {
      // A host without the session commands has no shared session to keep in step with.
      if (isCommandNotFound(error)) return { ok: true };
      const failure = error instanceof Error ? error : new Error(String(error));
      if (failure.message.includes('session lock busy') && tries < LOCK_BUSY_DELAYS_MS.length) {
        await new Promise((resolve) => setTimeout(resolve, LOCK_BUSY_DELAYS_MS[tries]));
        continue;
      }
      return { ok: false, error: failure };
    }
  }
}
