import { redeemHandoff } from '@/core/auth/redeemHandoff';
import { syncWithHost } from '@/core/auth/sessionSync';
import { onUserChanged } from '@/core/auth/tokenStore';
import { getLaunchArgs } from '@/core/host';

export interface StartupSteps {
  launchArgs: () => Promise<string[]>;
  redeemHandoff: (ticket: string) => Promise<boolean>;
  syncWithHost: () => Promise<boolean>;
}

const HANDOFF_ARGUMENT = '--handoff=';

const defaultSteps: StartupSteps = { launchArgs: getLaunchArgs, redeemHandoff, syncWithHost };

/**
 * How the interface finds its session at start: a launcher hand-off from the command line, then one
 * from the page address, then the session the host and the page's own storage hold. A sign-in or
 * sign-out that lands meanwhile (another program, the gate's own synchronisation) ends it early:
 * the session has been decided.
 */
export async function runStartupSequence(steps: StartupSteps = defaultSteps): Promise<void> {
  let identityChanged = false;
  const stop = onUserChanged(() => {
    identityChanged = true;
  });
  try {
    let ticket: string | undefined;
    try {
      ticket = (await steps.launchArgs()).find((arg) => arg.startsWith(HANDOFF_ARGUMENT))?.slice(HANDOFF_ARGUMENT.length);
    } catch {
      // no launch arguments: nothing handed off
    }
    if (identityChanged) return;
    if (ticket && (await steps.redeemHandoff(ticket))) return;
    if (identityChanged) return;

    const address = new URL(window.location.href);
    const addressTicket = address.searchParams.get('handoff');
    if (addressTicket !== null) {
      // The ticket is spent either way; it must not stay in the address to be redeemed again on reload.
      window.history.replaceState(window.history.state, '', `${address.pathname}${address.hash}`);
      if (addressTicket && (await steps.redeemHandoff(addressTicket))) return;
      if (identityChanged) return;
    }

    await steps.syncWithHost();
  } finally {
    stop();
  }
}

let running: Promise<void> | undefined;
let finished = false;

/** Runs the start-up sequence once per page load, however often the interface mounts. */
export function startOnce(): Promise<void> {
  running ??= runStartupSequence()
    .catch(() => {})
    .finally(() => {
      finished = true;
    });
  return running;
}

/** Lets an interface rebuilt after start-up skip the spinner. */
export function hasStartupFinished(): boolean {
  return finished;
}
