import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { deferred } from '@/core/testing/fakeFetch';
import { startDeepLinkIntake, type DeepLinkSteps } from './deepLinkIntake';

type HostEvent = 'launcher-handoff' | 'sso-result';

/** A host with queues and events, and a redemption that accepts the tickets it is told to. */
function fakeSteps({ handoffs = [] as unknown[], results = [] as unknown[], accepted = [] as string[], failingTakes = false } = {}) {
  const handlers = new Map<HostEvent, (payload: unknown) => void>();
  const redeemed: string[] = [];
  const steps: DeepLinkSteps = {
    take: async (command) => {
      if (failingTakes) throw new Error(`command ${command} not found`);
      return (command === 'take_pending_launcher_handoffs' ? handoffs : results) as string[];
    },
    listen: (event, handler) => {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    },
    redeemHandoff: async (ticket) => {
      redeemed.push(ticket);
      return accepted.includes(ticket);
    },
  };
  return { steps, redeemed, emit: (event: HostEvent, payload: unknown) => handlers.get(event)?.(payload), handlers };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  sessionStorage.clear();
  window.history.replaceState(null, '', '/');
});
afterEach(() => window.history.replaceState(null, '', '/'));

describe('deep-link intake', () => {
  it('redeems queued hand-offs in order, going home after each success, and opens each queued result', async () => {
    const host = fakeSteps({ handoffs: ['T1', '', 'T2', 'T3'], accepted: ['T1', 'T3'], results: ['ok=0&reason=left', '', 'ok=1&ticket=X&state=S'] });
    const visited: string[] = [];
    startDeepLinkIntake((path) => visited.push(path), host.steps);
    await settle();
    expect(host.redeemed).toEqual(['T1', 'T2', 'T3']);
    expect(visited.filter((p) => p === '/')).toHaveLength(2);
    expect(visited.filter((p) => p !== '/')).toEqual(['/sso/result?ok=0&reason=left', '/sso/result?ok=1&ticket=X&state=S']);
  });

  it.each([
    { name: 'a result query', event: 'sso-result' as const, payload: 'ok=0&reason=no_email', visited: ['/sso/result?ok=0&reason=no_email'], redeemed: [] },
    { name: 'an empty result', event: 'sso-result' as const, payload: '', visited: ['/sso/result'], redeemed: [] },
    { name: 'an accepted hand-off', event: 'launcher-handoff' as const, payload: 'T1', visited: ['/'], redeemed: ['T1'] },
    { name: 'a refused hand-off', event: 'launcher-handoff' as const, payload: 'T9', visited: [], redeemed: ['T9'] },
    { name: 'a hand-off without a ticket', event: 'launcher-handoff' as const, payload: null, visited: [], redeemed: [] },
  ])('handles an event with $name', async ({ event, payload, visited: expected, redeemed }) => {
    const host = fakeSteps({ accepted: ['T1'] });
    const visited: string[] = [];
    startDeepLinkIntake((path) => visited.push(path), host.steps);
    await settle();
    host.emit(event, payload);
    await settle();
    expect(visited).toEqual(expected);
    expect(host.redeemed).toEqual(redeemed);
  });

  it('opens a result the page itself was sent to and takes the ticket out of the address', async () => {
    window.history.replaceState(null, '', `/sso/result?ok=1&ticket=${'a'.repeat(40)}&state=S#x`);
    const visited: string[] = [];
    startDeepLinkIntake((path) => visited.push(path), fakeSteps().steps);
    expect(visited).toEqual([`/sso/result?ok=1&ticket=${'a'.repeat(40)}&state=S`]);
    expect(window.location.pathname + window.location.search + window.location.hash).toBe('/#x');
  });

  it('ignores failing takes and still listens', async () => {
    const host = fakeSteps({ failingTakes: true });
    const visited: string[] = [];
    startDeepLinkIntake((path) => visited.push(path), host.steps);
    await settle();
    host.emit('sso-result', 'ok=0');
    expect(visited).toEqual(['/sso/result?ok=0']);
  });

  it('does not open again, at a later start, a result already heard by event that the queue still holds', async () => {
    const first = fakeSteps();
    const visited: string[] = [];
    const stop = startDeepLinkIntake((path) => visited.push(path), first.steps);
    await settle();
    first.emit('sso-result', 'ok=0&reason=left');
    stop();
    // The host keeps the announced value until the next take, which a rebuilt interface makes.
    const later = fakeSteps({ results: ['ok=0&reason=left', 'ok=0&reason=no_email', 'ok=0&reason=left'] });
    startDeepLinkIntake((path) => visited.push(path), later.steps);
    await settle();
    expect(visited).toEqual(['/sso/result?ok=0&reason=left', '/sso/result?ok=0&reason=no_email', '/sso/result?ok=0&reason=left']);
  });

  it('stops listening when stopped, and a result taken too late opens at the next start', async () => {
    const queue = deferred<string[]>();
    const host = fakeSteps();
    const takes = host.steps.take;
    const visited: string[] = [];
    const stop = startDeepLinkIntake((path) => visited.push(path), {
      ...host.steps,
      take: (command) => (command === 'take_pending_sso_results' ? queue.promise : takes(command)),
    });
    stop();
    expect(host.handlers.size).toBe(0);
    queue.resolve(['ok=0&reason=left']);
    await settle();
    expect(visited).toEqual([]);

    startDeepLinkIntake((path) => visited.push(path), host.steps);
    expect(visited).toEqual(['/sso/result?ok=0&reason=left']);
  });
});
