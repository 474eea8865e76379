import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { storeTokens } from '@/core/auth/tokenStore';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { runStartupSequence, type StartupSteps } from './startupSequence';

/** Start-up steps that record the order they ran in. */
function steps({ args = async () => ['/usr/bin/tovrel-finance'], redeemed = false }: { args?: () => Promise<string[]>; redeemed?: boolean } = {}) {
  const order: string[] = [];
  const recorded: StartupSteps = {
    launchArgs: () => {
      order.push('launchArgs');
      return args();
    },
    redeemHandoff: async (ticket) => {
      order.push(`redeemHandoff(${ticket})`);
      return redeemed;
    },
    syncWithHost: async () => {
      order.push('syncWithHost');
      return true;
    },
  };
  return { steps: recorded, order };
}

beforeEach(() => {
  sessionStorage.clear();
  window.history.replaceState(null, '', '/');
});
afterEach(() => window.history.replaceState(null, '', '/'));

describe('start-up sequence', () => {
  it.each([
    { name: 'signs in with the launch-argument ticket before any synchronisation', redeemed: true, order: ['launchArgs', 'redeemHandoff(T1)'] },
    { name: 'falls through to synchronisation when the ticket fails', redeemed: false, order: ['launchArgs', 'redeemHandoff(T1)', 'syncWithHost'] },
  ])('$name', async ({ redeemed, order: expected }) => {
    const { steps: s, order } = steps({ args: async () => ['/bin/x', '--smoke', '--handoff=T1', '--handoff=T2'], redeemed });
    await runStartupSequence(s);
    expect(order).toEqual(expected);
  });

  it('ignores a failing launch-argument command', async () => {
    const { steps: s, order } = steps({ args: () => Promise.reject(new Error('command get_launch_args not found')) });
    await runStartupSequence(s);
    expect(order).toEqual(['launchArgs', 'syncWithHost']);
  });

  it('takes a ticket from the page address and removes it from there', async () => {
    window.history.replaceState(null, '', '/?handoff=T3#top');
    const { steps: s, order } = steps({ redeemed: true });
    await runStartupSequence(s);
    expect(order).toEqual(['launchArgs', 'redeemHandoff(T3)']);
    expect(window.location.search).toBe('');
    expect(window.location.hash).toBe('#top');
  });

  it('stops when the identity changes during a step', async () => {
    const { steps: s, order } = steps({
      args: async () => {
        storeTokens(fakeTokens(), undefined, false); // e.g. the gate's synchronisation took the host's session
        return ['/bin/x', '--handoff=T1'];
      },
    });
    await runStartupSequence(s);
    expect(order).toEqual(['launchArgs']);
  });
});
