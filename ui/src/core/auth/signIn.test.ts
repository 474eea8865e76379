import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { installFakeHost, removeFakeHost } from '@/core/testing/fakeHost';
import { fakeTokens, tokenAnswer } from '@/core/testing/fakeTokens';
import { loadPageAddress } from './pageAddress';
import { NOT_GRANTED_MESSAGE } from './scopeRule';
import { SIGN_IN_FAILED, signIn } from './signIn';
import { signOut } from './signOut';
import { clearTokens, getTokens, isSignedIn, storeTokens } from './tokenStore';

vi.mock('./pageAddress', () => ({ loadPageAddress: vi.fn() }));

let net: FakeFetch;

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  net = installFakeFetch();
  vi.mocked(loadPageAddress).mockClear();
});
afterEach(() => {
  vi.useRealTimers();
  removeFakeHost();
});

describe('sign-in', () => {
  it('stores the session here and in the shared file before it resolves', async () => {
    const host = installFakeHost();
    net.on('POST', 'auth/headless-login', json(tokenAnswer({ tag: 'login', idToken: 'id-1' })));

    const tokens = await signIn('演示公司', 'admin', 'pw 1');

    expect(net.calls[0].body).toEqual({ companyName: '演示公司', username: 'admin', password: 'pw 1', productId: 'finance' });
    expect(net.calls[0].init.credentials).toBe('include');
    expect(tokens).toMatchObject({ refreshToken: 'refresh-u1-login', idToken: 'id-1', orgId: 'org1' });
    expect(tokens.expiresAt).toBeGreaterThan(Date.now() + 7_190_000);
    expect(getTokens()).toEqual(tokens);
    expect(host.session).toMatchObject({ accessToken: tokens.accessToken, userKey: 'u1:org1', idToken: 'id-1' });
    expect(sessionStorage.getItem('tovrel_display_name')).toBe('演示公司 · admin');
    expect(localStorage.getItem('company_name')).toBe('演示公司');
  });

  it.each([
    { name: 'the service message', answer: () => json({ message: '公司名称、用户名或密码错误' }, 401), message: '公司名称、用户名或密码错误' },
    { name: 'the fixed text without one', answer: () => json({}, 500), message: SIGN_IN_FAILED },
    { name: 'the scope message for a user without the product', answer: () => json(tokenAnswer({ scopes: ['launcher:other:read'] })), message: NOT_GRANTED_MESSAGE },
  ])('fails with $name and stores nothing', async ({ answer, message }) => {
    const host = installFakeHost();
    net.on('POST', 'auth/headless-login', answer());
    await expect(signIn('c', 'u', 'p')).rejects.toThrow(message);
    expect(getTokens()).toBeNull();
    expect(host.calls).toHaveLength(0);
  });

  it('drops an answer that arrives after the session moved on', async () => {
    net.on('POST', 'auth/headless-login', () => {
      clearTokens(); // a host event cleared the page meanwhile
      return json(tokenAnswer());
    });
    await expect(signIn('c', 'u', 'p')).rejects.toThrow('session changed');
    expect(getTokens()).toBeNull();
  });

  it('puts the previous session back when the host cannot take the new one', async () => {
    vi.useFakeTimers();
    const previous = fakeTokens({ sub: 'u0', tag: 'before' });
    storeTokens(previous, '旧公司 · u0', false);
    sessionStorage.setItem('tovrel_avatar_url', 'old.png');
    const host = installFakeHost();
    host.failNext('write_session_credential', 'session lock busy', 'session lock busy', 'session lock busy');
    net.on('POST', 'auth/headless-login', json(tokenAnswer({ sub: 'u1' })));

    const attempt = signIn('新公司', 'u1', 'p').catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(300);

    expect(await attempt).toMatchObject({ message: 'session lock busy' });
    expect(getTokens()).toEqual(previous);
    expect(sessionStorage.getItem('tovrel_display_name')).toBe('旧公司 · u0');
    expect(sessionStorage.getItem('tovrel_avatar_url')).toBe('old.png');
    expect(localStorage.getItem('refresh_token')).toBeNull(); // with a host, tokens stay out of the webview's storage
    expect(localStorage.getItem('company_name')).toBeNull();
    expect(host.session).toBeNull();
  });
});

describe('sign-out', () => {
  it('clears the shared session, then the page, tells the service and loads the sign-in page', async () => {
    const tokens = fakeTokens();
    storeTokens(tokens, 'c · u', false);
    const host = installFakeHost({ session: { ...tokens, userKey: 'u1:org1' } });
    net.on('POST', 'auth/logout', new Response(null, { status: 204 }));

    await expect(signOut()).resolves.toBe(true);

    expect(host.loggedOut).toBe(true);
    expect(getTokens()).toBeNull();
    expect(localStorage.getItem('refresh_token')).toBeNull();
    expect(localStorage.getItem('selected_org_id')).toBeNull();
    expect(net.calls[0]).toMatchObject({ method: 'POST', path: 'auth/logout', body: undefined });
    expect(net.calls[0].headers.authorization).toBe(`Bearer ${tokens.accessToken}`);
    expect(loadPageAddress).toHaveBeenCalledWith('/login');
  });

  it('still signs out when the service cannot be reached', async () => {
    storeTokens(fakeTokens(), undefined, false);
    installFakeHost();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(signOut()).resolves.toBe(true);
    expect(isSignedIn()).toBe(false);
    expect(loadPageAddress).toHaveBeenCalledWith('/login');
  });

  it('keeps the page signed in and reports the host error when the shared session stays', async () => {
    const tokens = fakeTokens();
    storeTokens(tokens, undefined, false);
    const host = installFakeHost();
    host.failNext('clear_session_credential', 'session io: read-only file system');
    await expect(signOut()).rejects.toThrow('session io: read-only file system');
    expect(getTokens()).toEqual(tokens);
    expect(net.calls).toHaveLength(0);
    expect(loadPageAddress).not.toHaveBeenCalled();
  });
});
