import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { FakeEventSource } from './fakeEventSource';
import * as api from './notificationApi';

beforeEach(async () => {
  await storeTokens(fakeTokens({ tag: 'first' }), undefined, false);
});
afterEach(() => {
  clearTokens();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('request paths', () => {
  it.each([
    ['markRead', () => api.markRead('7/../clear?onlyRead=false'), 'PATCH', '/notifications/7%2F..%2Fclear%3FonlyRead%3Dfalse/read'],
    ['remove', () => api.remove('../read-all'), 'DELETE', '/notifications/..%2Fread-all'],
    ['clear', () => api.clear(), 'DELETE', '/notifications/clear'],
    ['clear read only', () => api.clear(true), 'DELETE', '/notifications/clear?onlyRead=true'],
    ['read all', () => api.markAllRead(), 'POST', '/notifications/read-all'],
  ])('%s', async (_, call, method, path) => {
    const fetch = vi.fn(async (_url: string, _init: RequestInit) => new Response(null, { status: 204 }));
    vi.stubGlobal('fetch', fetch);
    await call();
    expect(fetch).toHaveBeenCalledTimes(1);
    const [url, init] = fetch.mock.calls[0];
    expect(init.method).toBe(method);
    expect(String(url).replace(/^.*\/api\/v1/, '')).toBe(path);
  });

  it('lists with the asked filters and fills absent fields', async () => {
    const fake = installFakeFetch();
    fake.on('GET', 'notifications', json({}));
    expect(await api.list({ category: 'finance', unread: true })).toEqual({ data: [], total: 0, unread: 0 });
    expect(fake.calls[0].url).toMatch(/\/notifications\?category=finance&unread=true&limit=20$/);
  });

  it.each([
    ['a number', 5, 5],
    ['an object', { count: 7 }, 7],
    ['an object without count', {}, 0],
  ])('reads the unread count from %s', async (_, body, expected) => {
    const fake = installFakeFetch();
    fake.on('GET', 'notifications/unread-count', json(body));
    expect(await api.unreadCount()).toBe(expected);
  });
});

describe('stream', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    FakeEventSource.install();
  });

  it('hands on notifications and counts and ignores what is not JSON', () => {
    const got: unknown[] = [];
    const stop = api.subscribe({ onNotification: (r) => got.push(r.id), onUnread: (n) => got.push(n) });
    vi.runAllTimers();
    const [source] = FakeEventSource.live();
    expect(source.init?.withCredentials).toBe(true);
    source.push('not json');
    source.push({ kind: 'notification', payload: { id: '9' } });
    source.push({ kind: 'unread', payload: { count: 3 } });
    source.push({ kind: 'unread', payload: {} });
    expect(got).toEqual(['9', 3, 0]);
    stop();
    expect(source.closed).toBe(true);
  });

  it('shares one stream among its listeners and closes it after the last one leaves', () => {
    const bell: string[] = [];
    const centre: string[] = [];
    const leaveBell = api.subscribe({ onNotification: (r) => bell.push(r.id) });
    vi.runAllTimers();
    const leaveCentre = api.subscribe({ onNotification: (r) => centre.push(r.id) });
    vi.runAllTimers();
    const [source] = FakeEventSource.opened;
    expect(FakeEventSource.opened).toHaveLength(1);

    source.push({ kind: 'notification', payload: { id: '1' } });
    leaveCentre();
    source.push({ kind: 'notification', payload: { id: '2' } });
    expect({ bell, centre, closed: source.closed }).toEqual({ bell: ['1', '2'], centre: ['1'], closed: false });

    leaveCentre();
    expect(source.closed).toBe(false);
    leaveBell();
    expect(source.closed).toBe(true);
  });

  it('never opens when unsubscribed before it opened', () => {
    api.subscribe({})();
    vi.runAllTimers();
    expect(FakeEventSource.opened).toHaveLength(0);
  });

  it('opens again with the renewed token and closes the old stream', async () => {
    const stop = api.subscribe({});
    vi.runAllTimers();
    const first = fakeTokens({ tag: 'first' }).accessToken;
    expect(FakeEventSource.live().map((s) => s.url)).toEqual([api.streamUrl(first)]);

    const renewed = fakeTokens({ tag: 'renewed' });
    await storeTokens(renewed, undefined, false);
    const live = FakeEventSource.live();
    expect(live).toHaveLength(1);
    expect(live[0].url).toBe(api.streamUrl(renewed.accessToken));
    expect(live[0].url).toContain(`access_token=${encodeURIComponent(renewed.accessToken)}`);

    clearTokens();
    expect(FakeEventSource.live()).toHaveLength(0);
    stop();
  });
});
