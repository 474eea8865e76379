import { readItem, writeItem } from '@/core/auth/browserStorage';
import { redeemHandoff } from '@/core/auth/redeemHandoff';
import { invokeHost, listenHost, type Unlisten } from '@/core/host';

export const SSO_RESULT_PATH = '/sso/result';

export interface DeepLinkSteps {
  take: (command: 'take_pending_launcher_handoffs' | 'take_pending_sso_results') => Promise<string[]>;
  listen: (event: 'launcher-handoff' | 'sso-result', handler: (payload: unknown) => void) => Unlisten;
  redeemHandoff: (ticket: string) => Promise<boolean>;
}

const defaultSteps: DeepLinkSteps = {
  take: async (command) => (await invokeHost<string[]>(command)) ?? [],
  listen: listenHost,
  redeemHandoff,
};

// Results taken from the host's queue after the intake that took them stopped (the interface was
// rebuilt meanwhile): the queue no longer holds them, so the next intake opens them.
let carried: string[] = [];

// A result announced by event also stays in the host's queue until the next take, which may come
// only after the interface was rebuilt or reloaded (a sign-in, a sign-out). Opening it again then
// would bring back a result page long dealt with, or a spent ticket. So the results heard by event
// are noted here, for this window's life, and the take passes over each of them once.
const HEARD_RESULTS_KEY = 'tovrel_sso_results_heard';

function heardResults(): string[] {
  try {
    const parsed: unknown = JSON.parse(readItem('session', HEARD_RESULTS_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter((q): q is string => typeof q === 'string') : [];
  } catch {
    return [];
  }
}

function noteHeardResult(query: string): void {
  if (query) writeItem('session', HEARD_RESULTS_KEY, JSON.stringify([...heardResults(), query]));
}

/** The taken results not already heard by event; each heard one is passed over once. */
function unheardResults(queries: string[]): string[] {
  const heard = heardResults();
  const fresh = queries.filter((query) => {
    const at = heard.indexOf(query);
    if (at < 0) return true;
    heard.splice(at, 1);
    return false;
  });
  writeItem('session', HEARD_RESULTS_KEY, JSON.stringify(heard));
  return fresh;
}

const resultRoute = (query: string) => (query ? `${SSO_RESULT_PATH}?${query}` : SSO_RESULT_PATH);
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string' && v !== '') : []);

/**
 * Hands what reached the program from outside to the interface: hand-off tickets are redeemed (a
 * success goes home), sign-on results open the result route. Both the host's queues, filled while
 * the interface was not listening, and its events are read; a value heard both ways is handled
 * twice, which the redemption and the result page each take care of. A page that was itself sent
 * to the result route (a browser, coming back from the provider) counts as one more result. Returns
 * the function that stops listening; nothing navigates after it.
 */
export function startDeepLinkIntake(navigate: (path: string) => void, steps: DeepLinkSteps = defaultSteps): () => void {
  let stopped = false;
  const go = (path: string) => {
    if (!stopped) navigate(path);
  };
  const openResult = (query: string) => {
    if (stopped) carried.push(resultRoute(query));
    else navigate(resultRoute(query));
  };
  const redeem = async (ticket: string) => {
    if (ticket && (await steps.redeemHandoff(ticket).catch(() => false))) go('/');
  };

  const waiting = carried;
  carried = [];
  waiting.forEach((path) => navigate(path));

  const address = new URL(window.location.href);
  if (address.pathname === SSO_RESULT_PATH) {
    // The ticket must not stay in the address, where a reload would bring it back.
    window.history.replaceState(window.history.state, '', `/${address.hash}`);
    openResult(address.search.slice(1));
  }

  const unlisten: Unlisten[] = [];
  const subscribe = (event: 'launcher-handoff' | 'sso-result', handler: (payload: unknown) => void) => {
    try {
      unlisten.push(steps.listen(event, handler));
    } catch {
      // no events: the queues still bring what arrives before the next start
    }
  };
  subscribe('launcher-handoff', (payload) => void redeem(typeof payload === 'string' ? payload : ''));
  subscribe('sso-result', (payload) => {
    const query = typeof payload === 'string' ? payload : '';
    noteHeardResult(query);
    go(resultRoute(query));
  });

  void steps
    .take('take_pending_launcher_handoffs')
    .then(async (tickets) => {
      for (const ticket of texts(tickets)) await redeem(ticket);
    })
    .catch(() => {});
  void steps
    .take('take_pending_sso_results')
    .then((queries) => unheardResults(texts(queries)).forEach(openResult))
    .catch(() => {});

  return () => {
    stopped = true;
    unlisten.forEach((stop) => stop());
  };
}
