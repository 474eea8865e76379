import { afterEach, describe, expect, it, vi } from 'vitest';
import { getLaunchArgs, HostCommandError, hasHost, invokeHost, isCommandNotFound, listenHost, type HostBridge } from './host';

function installBridge(overrides: Partial<HostBridge> = {}) {
  const handlers = new Map<string, (payload: unknown) => void>();
  const bridge: HostBridge = {
    invoke: vi.fn(async () => null),
    listen: vi.fn((event: string, handler: (payload: unknown) => void) => {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    }),
    ...overrides,
  };
  window.__TOVREL_HOST__ = bridge;
  return { bridge, handlers };
}

afterEach(() => {
  delete window.__TOVREL_HOST__;
});

describe('without a host', () => {
  it('skips every call and never delivers events', async () => {
    expect(hasHost()).toBe(false);
    await expect(invokeHost('read_session_credential')).resolves.toBeUndefined();
    await expect(getLaunchArgs()).resolves.toEqual([]);
    const handler = vi.fn();
    const unlisten = listenHost('tovrel-session-changed', handler);
    expect(() => unlisten()).not.toThrow();
    expect(handler).not.toHaveBeenCalled();
  });
});

describe('with a host', () => {
  it('passes command name and arguments through and returns the result', async () => {
    const { bridge } = installBridge({ invoke: vi.fn(async () => ['/usr/bin/tovrel-finance']) });
    await expect(getLaunchArgs()).resolves.toEqual(['/usr/bin/tovrel-finance']);
    expect(bridge.invoke).toHaveBeenCalledWith('get_launch_args', {});
  });

  it('keeps the host error text unchanged so callers can match on it', async () => {
    installBridge({ invoke: vi.fn(async () => Promise.reject('session lock busy')) });
    const failure = invokeHost('write_session_credential', { accessToken: 'a' });
    await expect(failure).rejects.toBeInstanceOf(HostCommandError);
    await expect(failure).rejects.toThrow(/^session lock busy$/);
  });

  it('delivers events until unlistened', () => {
    const { handlers } = installBridge();
    const handler = vi.fn();
    const unlisten = listenHost<string | null>('tovrel-identity-changed', handler);
    handlers.get('tovrel-identity-changed')?.('user-1:org-1');
    unlisten();
    expect(handlers.has('tovrel-identity-changed')).toBe(false);
    expect(handler).toHaveBeenCalledExactlyOnceWith('user-1:org-1');
  });

  it.each([
    ['command save_cli_config not found', true],
    ['Command "x" Not Found', true],
    ['Unknown command: read_session_credential', true],
    ['not found: command read_session_credential', true],
    ['session lock busy', false],
    ['not found', false],
  ])('recognises %j as a missing command: %s', (text, expected) => {
    expect(isCommandNotFound(new HostCommandError('x', text))).toBe(expected);
  });
});
