import { readItem, writeItem } from '@/core/auth/browserStorage';
import { getOpenedDeepLinks, invokeHost, onDeepLinks, type Unlisten } from '@/core/host';
import { deliverBusinessDestination } from './businessDestination';
import { parseBusinessLink } from './businessLink';

export interface BusinessLinkSteps {
  listen: (handler: (links: string[]) => void) => Unlisten;
  opened: () => Promise<string[]>;
  bringForward: () => Promise<void>;
  deliver: (destination: string) => void;
}

async function bringMainWindowForward(): Promise<void> {
  for (const command of ['plugin:window|show', 'plugin:window|unminimize', 'plugin:window|set_focus']) {
    await invokeHost(command).catch(() => undefined);
  }
}

const defaultSteps: BusinessLinkSteps = {
  listen: onDeepLinks,
  opened: getOpenedDeepLinks,
  bringForward: bringMainWindowForward,
  deliver: deliverBusinessDestination,
};

// The links the process was opened with stay the host's answer for the whole run; the interface is
// rebuilt (and reloaded) on every sign-in and sign-out, and must not open them again each time.
const LAUNCH_LINKS_TAKEN_KEY = 'tovrel_business_launch_links_taken';

/**
 * Turns the outside dashboard's business links into destinations and hands each on: the links heard
 * while running, and those the program was started with. Listening starts first so a link arriving
 * meanwhile is not missed. Returns the function that stops listening.
 */
export function startBusinessLinkIntake(steps: BusinessLinkSteps = defaultSteps): () => void {
  let stopped = false;
  const handle = (links: unknown[]) => {
    for (const link of links) {
      const destination = typeof link === 'string' ? parseBusinessLink(link) : null;
      if (!destination || stopped) continue;
      void steps.bringForward().catch(() => undefined);
      steps.deliver(destination);
    }
  };

  let unlisten: Unlisten = () => {};
  try {
    unlisten = steps.listen(handle);
  } catch {
    // no notifications: the launch links still come below
  }
  if (readItem('session', LAUNCH_LINKS_TAKEN_KEY) !== '1') {
    void steps
      .opened()
      .then((links) => {
        if (stopped) return;
        writeItem('session', LAUNCH_LINKS_TAKEN_KEY, '1');
        handle(Array.isArray(links) ? links : []);
      })
      .catch(() => {});
  }
  return () => {
    stopped = true;
    unlisten();
  };
}
