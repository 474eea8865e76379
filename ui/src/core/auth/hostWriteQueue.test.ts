import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, removeFakeHost } from '@/core/testing/fakeHost';
import { queueHostWrite, waitForHostWrites } from './hostWriteQueue';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  removeFakeHost();
});

describe('host write queue', () => {
  it('runs writes one after another in the order they were queued', async () => {
    const host = installFakeHost();
    const release = host.hold('write_session_credential');
    const first = queueHostWrite('write_session_credential', { accessToken: 'a', refreshToken: 'r', expiresAt: 1, scopes: [], updatedBy: 't' });
    const second = queueHostWrite('clear_session_credential');
    await vi.advanceTimersByTimeAsync(0);
    expect(host.calls.map((c) => c.command)).toEqual(['write_session_credential']);
    release();
    await expect(Promise.all([first, second])).resolves.toEqual([{ ok: true }, { ok: true }]);
    expect(host.calls.map((c) => c.command)).toEqual(['write_session_credential', 'clear_session_credential']);
    expect(host.loggedOut).toBe(true);
  });

  it.each([
    { busy: 1, ok: true, attempts: 2, waited: 100 },
    { busy: 2, ok: true, attempts: 3, waited: 300 },
    { busy: 3, ok: false, attempts: 3, waited: 300 },
  ])('retries "session lock busy" after 100 and 200 ms: $busy busy answers', async ({ busy, ok, attempts, waited }) => {
    const host = installFakeHost();
    host.failNext('clear_session_credential', ...Array(busy).fill('session lock busy'));
    const result = queueHostWrite('clear_session_credential');
    await vi.advanceTimersByTimeAsync(waited - 1);
    expect(host.calls.length).toBe(attempts - 1);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toEqual(ok ? { ok: true } : { ok: false, error: expect.objectContaining({ message: 'session lock busy' }) });
    expect(host.calls.length).toBe(attempts);
  });

  it('does not retry other errors, and a failed write does not stop the next', async () => {
    const host = installFakeHost();
    host.failNext('clear_session_credential', 'session io: disk full');
    const failed = queueHostWrite('clear_session_credential');
    const next = queueHostWrite('clear_session_credential');
    expect(await failed).toEqual({ ok: false, error: expect.objectContaining({ message: 'session io: disk full' }) });
    expect(await next).toEqual({ ok: true });
    expect(host.calls.length).toBe(2);
  });

  it('counts a host without the command as success', async () => {
    installFakeHost();
    await expect(queueHostWrite('an_older_host_lacks_this')).resolves.toEqual({ ok: true });
  });

  it('lets callers wait for everything queued so far', async () => {
    const host = installFakeHost();
    const release = host.hold('clear_session_credential');
    queueHostWrite('clear_session_credential');
    let drained = false;
    void waitForHostWrites().then(() => (drained = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(drained).toBe(false);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(drained).toBe(true);
  });
});
