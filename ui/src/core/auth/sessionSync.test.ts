import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { installFakeHost, removeFakeHost, type FakeHostSession } from '@/core/testing/fakeHost';
import { fakeTokens, tokenAnswer } from '@/core/testing/fakeTokens';
import { followHostSession } from './hostSessionEvents';
import { waitForHostWrites } from './hostWriteQueue';
import {
  renewalFailedMessage,
  renewTokens,
  SESSION_CHANGED,
  SESSION_EXPIRED,
  STALE_RENEWAL_REQUEST,
  STALE_RENEWAL_RESPONSE,
  syncWithHost,
} from './sessionSync';
import type { Tokens } from './tokens';
import { clearTokens, getTokens, isSignedIn, onUserChanged, storeTokens } from './tokenStore';
import { userKeyOf } from './userKey';

let net: FakeFetch;

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  net = installFakeFetch();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => removeFakeHost());

const onHost = (tokens: Tokens): FakeHostSession => ({ ...tokens, idToken: tokens.idToken || null, userKey: userKeyOf(tokens) });
const signedInPage = (tokens: Tokens) => storeTokens(tokens, undefined, false);
const soon = () => Date.now() + 10_000; // inside the 30-second margin: renewed, not used

describe('renewal', () => {
  it('renews with the stored refresh token and writes the result to the host guarded by what it read', async () => {
    const page = fakeTokens({ tag: 'old' });
    signedInPage(page);
    const host = installFakeHost({ session: onHost(page) });
    net.on('POST', 'auth/refresh', json(tokenAnswer({ tag: 'new' })));

    const renewed = await renewTokens();

    expect(net.callsTo('POST', 'auth/refresh')[0].body).toEqual({ organizationId: 'org1', refreshToken: 'refresh-u1-old' });
    expect(renewed).toMatchObject({ refreshToken: 'refresh-u1-new', orgId: 'org1', scopes: ['launcher:finance:read'] });
    expect(getTokens()).toEqual(renewed);
    expect(host.session).toMatchObject({ accessToken: renewed.accessToken, refreshToken: 'refresh-u1-new', userKey: 'u1:org1' });
    expect(host.commandsCalled('write_session_credential')[0].args.expectedSession).toEqual({
      accessToken: page.accessToken,
      refreshToken: page.refreshToken,
      userKey: 'u1:org1',
      updatedAt: 1,
    });
  });

  it('keeps what the answer leaves out from the page and the request', async () => {
    signedInPage(fakeTokens({ tag: 'old', idToken: 'id-old', scopes: ['platform:admin'] }));
    const { refresh_token: _r, scopes: _s, org_id: _o, ...sparse } = tokenAnswer({ tag: 'new' });
    net.on('POST', 'auth/refresh', json(sparse));
    await expect(renewTokens()).resolves.toMatchObject({ refreshToken: 'refresh-u1-old', idToken: 'id-old', orgId: 'org1', scopes: ['platform:admin'] });
  });

  it('takes a fresher session another program wrote instead of sending a request', async () => {
    const page = fakeTokens({ tag: 'old', expiresAt: soon() });
    signedInPage(page);
    const fresher = fakeTokens({ tag: 'elsewhere' });
    installFakeHost({ session: onHost(fresher) });

    await expect(renewTokens()).resolves.toEqual(fresher);
    expect(getTokens()).toEqual(fresher);
    expect(net.calls).toHaveLength(0);
  });

  it('on 401 takes the session another program renewed meanwhile', async () => {
    const page = fakeTokens({ tag: 'old', expiresAt: soon() });
    signedInPage(page);
    const host = installFakeHost({ session: onHost(page) });
    const fresher = fakeTokens({ tag: 'elsewhere' });
    net.on('POST', 'auth/refresh', () => {
      host.setSession(onHost(fresher)); // the other program spent the refresh token first
      return json({ message: '会话已过期，请重新登录' }, 401);
    });

    await expect(renewTokens()).resolves.toEqual(fresher);
    expect(getTokens()).toEqual(fresher);
    expect(localStorage.getItem('refresh_token')).toBeNull(); // the host holds it, not the webview
  });

  it('on 401 with no fresher session ends the page session', async () => {
    const page = fakeTokens({ tag: 'old', expiresAt: soon() });
    signedInPage(page);
    installFakeHost({ session: onHost(page) });
    net.on('POST', 'auth/refresh', json({ message: 'expired' }, 401));

    await expect(renewTokens()).rejects.toThrow(SESSION_EXPIRED);
    expect(getTokens()).toBeNull();
    expect(localStorage.getItem('refresh_token')).toBeNull();
  });

  it('fails other statuses without touching the session', async () => {
    const page = fakeTokens();
    signedInPage(page);
    net.on('POST', 'auth/refresh', json({ message: 'down' }, 503));
    await expect(renewTokens()).rejects.toThrow(renewalFailedMessage(503));
    expect(getTokens()).toEqual(page);
  });

  it('drops a request whose session moved on while the host was read', async () => {
    signedInPage(fakeTokens({ tag: 'old' }));
    const host = installFakeHost();
    const release = host.hold('read_session_credential');
    const renewal = renewTokens();
    signedInPage(fakeTokens({ tag: 'signed-in-again' }));
    release();
    await expect(renewal).rejects.toThrow(STALE_RENEWAL_REQUEST);
    expect(net.calls).toHaveLength(0);
  });

  it.each([
    { status: 200, name: 'an answer' },
    { status: 401, name: 'a 401' },
  ])('drops $name that arrives after the user signed out, storing nothing', async ({ status }) => {
    const page = fakeTokens({ tag: 'old' });
    signedInPage(page);
    const host = installFakeHost({ session: onHost(page) });
    net.on('POST', 'auth/refresh', () => {
      host.signOutElsewhere();
      clearTokens();
      return status === 200 ? json(tokenAnswer({ tag: 'late' })) : json({}, 401);
    });

    await expect(renewTokens()).rejects.toThrow(STALE_RENEWAL_RESPONSE);
    expect(getTokens()).toBeNull();
    expect(host.session).toBeNull();
    expect(host.commandsCalled('write_session_credential')).toHaveLength(0);
  });

  it('shares one request between renewals started together', async () => {
    signedInPage(fakeTokens({ tag: 'old' }));
    net.on('POST', 'auth/refresh', json(tokenAnswer({ tag: 'new' })));
    const [a, b] = await Promise.all([renewTokens(), renewTokens()]);
    expect(a).toBe(b);
    expect(net.callsTo('POST', 'auth/refresh')).toHaveLength(1);
    await renewTokens();
    expect(net.callsTo('POST', 'auth/refresh')).toHaveLength(2);
  });

  it('refuses to renew over another user signed in on the host', async () => {
    signedInPage(fakeTokens({ sub: 'u1' }));
    installFakeHost({ session: onHost(fakeTokens({ sub: 'u2' })) });
    await expect(renewTokens()).rejects.toThrow(SESSION_CHANGED);
    expect(getTokens()).toBeNull();
    expect(net.calls).toHaveLength(0);
  });

  it('when the host file changed under the renewal, takes what the host holds now', async () => {
    const page = fakeTokens({ tag: 'old' });
    signedInPage(page);
    const host = installFakeHost({ session: onHost(page) });
    const other = fakeTokens({ sub: 'u2', tag: 'other' });
    net.on('POST', 'auth/refresh', () => {
      host.setSession(onHost(other));
      return json(tokenAnswer({ tag: 'new' }));
    });

    await expect(renewTokens()).rejects.toThrow(SESSION_CHANGED);
    expect(getTokens()).toEqual(other);
    expect(host.session).toMatchObject({ accessToken: other.accessToken });
  });
});

describe('synchronising with the host', () => {
  it('clears the page when the user signed out in another program', async () => {
    signedInPage(fakeTokens());
    installFakeHost({ loggedOut: true });
    await expect(syncWithHost()).resolves.toBe(false);
    expect(getTokens()).toBeNull();
    expect(net.calls).toHaveLength(0);
  });

  it('offers a signed-in page to a host without a session', async () => {
    const page = fakeTokens();
    signedInPage(page);
    const host = installFakeHost();
    await expect(syncWithHost()).resolves.toBe(true);
    expect(host.session).toMatchObject({ accessToken: page.accessToken, userKey: 'u1:org1' });
    expect(host.commandsCalled('write_session_credential')[0].args.expectedSession).toEqual({
      accessToken: null,
      refreshToken: null,
      userKey: null,
      updatedAt: null,
    });
  });

  it('follows a sign-out that lands between its read and its offer', async () => {
    signedInPage(fakeTokens());
    const host = installFakeHost();
    const release = host.hold('write_session_credential');
    const sync = syncWithHost();
    await vi.waitFor(() => expect(host.commandsCalled('write_session_credential')).toHaveLength(1));
    host.signOutElsewhere();
    release();
    await expect(sync).resolves.toBe(false);
    expect(getTokens()).toBeNull();
    expect(host.session).toBeNull();
  });

  it('adopts tokens the same user renewed elsewhere, without a request', async () => {
    signedInPage(fakeTokens({ tag: 'old' }));
    const renewed = fakeTokens({ tag: 'elsewhere', idToken: '' });
    installFakeHost({ session: onHost(renewed) });
    const users = vi.fn();
    const off = onUserChanged(users);
    await expect(syncWithHost()).resolves.toBe(true);
    off();
    expect(getTokens()).toEqual(renewed);
    expect(users).not.toHaveBeenCalled();
    expect(net.calls).toHaveLength(0);
  });

  it('replaces the page with another user who signed in elsewhere', async () => {
    signedInPage(fakeTokens({ sub: 'u1' }));
    sessionStorage.setItem('tovrel_display_name', '演示公司 · u1');
    const other = fakeTokens({ sub: 'u2', orgId: 'org2' });
    const host = installFakeHost({ session: onHost(other) });
    const users = vi.fn();
    const off = onUserChanged(users);
    await expect(syncWithHost()).resolves.toBe(true);
    off();
    expect(getTokens()).toEqual(other);
    expect(sessionStorage.getItem('tovrel_display_name')).toBeNull();
    expect(localStorage.getItem('session_user_key')).toBe('u2:org2');
    expect(users.mock.calls).toEqual([
      [null, 'u1:org1'],
      ['u2:org2', null],
    ]);
    expect(host.commandsCalled('write_session_credential')).toHaveLength(0);
  });

  it('renews from the refresh token a previous run left when nobody holds a session', async () => {
    localStorage.setItem('refresh_token', 'refresh-u1-last-run');
    localStorage.setItem('selected_org_id', 'org1');
    localStorage.setItem('session_user_key', 'u1:org1');
    const host = installFakeHost();
    net.on('POST', 'auth/refresh', json(tokenAnswer({ tag: 'new' })));
    await expect(syncWithHost()).resolves.toBe(true);
    expect(net.callsTo('POST', 'auth/refresh')[0].body).toEqual({ organizationId: 'org1', refreshToken: 'refresh-u1-last-run' });
    expect(isSignedIn()).toBe(true);
    expect(host.session).toMatchObject({ refreshToken: 'refresh-u1-new' });
  });

  it.each([
    { name: 'without a refresh token', refresh: null, answer: json({}), signedIn: false, requests: 0 },
    { name: 'with a refresh token the service refuses', refresh: 'spent', answer: json({}, 401), signedIn: false, requests: 1 },
    { name: 'with a good refresh token', refresh: 'good', answer: json(tokenAnswer()), signedIn: true, requests: 1 },
  ])('in a plain browser, $name', async ({ refresh, answer, signedIn, requests }) => {
    if (refresh) localStorage.setItem('refresh_token', refresh);
    net.on('POST', 'auth/refresh', answer);
    await expect(syncWithHost()).resolves.toBe(signedIn);
    expect(net.calls).toHaveLength(requests);
  });

  it('runs again on each host event', async () => {
    signedInPage(fakeTokens());
    const host = installFakeHost();
    const results: boolean[] = [];
    const stop = followHostSession((signedIn) => results.push(signedIn));
    await waitForHostWrites();

    host.signOutElsewhere();
    host.emit('tovrel-session-changed');
    host.emit('tovrel-identity-changed', null);
    await vi.waitFor(() => expect(results).toEqual([false, false]));
    expect(getTokens()).toBeNull();

    stop();
    expect(host.listenerCount('tovrel-session-changed') + host.listenerCount('tovrel-identity-changed')).toBe(0);
  });
});
