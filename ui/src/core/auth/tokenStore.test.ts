import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, removeFakeHost } from '@/core/testing/fakeHost';
import { fakeJwt, fakeTokens } from '@/core/testing/fakeTokens';
import { checkProductScopes, NOT_GRANTED_MESSAGE } from './scopeRule';
import { waitForHostWrites } from './hostWriteQueue';
import {
  clearTokens,
  getScopes,
  getTokens,
  getUserClaims,
  hasAnyScope,
  isSignedIn,
  onTokensChanged,
  onUserChanged,
  sessionGeneration,
  storeTokens,
} from './tokenStore';

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
});
afterEach(() => removeFakeHost());

describe('scope rule', () => {
  it.each([
    { scopes: ['launcher:finance:read'], product: 'finance', passes: true },
    { scopes: ['platform:admin'], product: 'finance', passes: true },
    { scopes: ['launcher:other:read'], product: 'finance', passes: false },
    { scopes: [], product: 'finance', passes: false },
    { scopes: [], product: 'launcher', passes: true },
    { scopes: [], product: null, passes: true },
  ])('$scopes for $product passes: $passes', ({ scopes, product, passes }) => {
    const check = () => checkProductScopes(scopes, product);
    if (passes) expect(check).not.toThrow();
    else expect(check).toThrow(NOT_GRANTED_MESSAGE);
  });
});

describe('storing and clearing', () => {
  it('keeps the tokens in session storage and what a new run needs in local storage', () => {
    const tokens = fakeTokens({ sub: 'u7', orgId: 'org9' });
    storeTokens(tokens, '演示公司 · admin', false);
    expect(JSON.parse(sessionStorage.getItem('tovrel_tokens')!)).toEqual(tokens);
    expect(localStorage.getItem('refresh_token')).toBe(tokens.refreshToken);
    expect(localStorage.getItem('session_user_key')).toBe('u7:org9');
    expect(localStorage.getItem('selected_org_id')).toBe('org9');
    expect(sessionStorage.getItem('tovrel_display_name')).toBe('演示公司 · admin');
    expect(localStorage.getItem('tovrel_display_name')).toBe('演示公司 · admin');

    sessionStorage.setItem('tovrel_avatar_url', 'a.png');
    localStorage.setItem('tovrel_avatar_url', 'a.png');
    sessionStorage.setItem('tovrel_auth_source', 'sso');
    localStorage.setItem('company_name', '演示公司');
    clearTokens();
    expect({ ...sessionStorage }).toEqual({});
    expect({ ...localStorage }).toEqual({ company_name: '演示公司' });
  });

  it('moves the generation on every store and clear', () => {
    const before = sessionGeneration();
    storeTokens(fakeTokens(), undefined, false);
    clearTokens();
    expect(sessionGeneration()).toBe(before + 2);
  });

  it('writes to the host only complete tokens, and only when asked to', async () => {
    const host = installFakeHost();
    storeTokens(fakeTokens({ tag: 'no-write' }), undefined, false);
    storeTokens(fakeTokens({ tag: 'no-refresh', refreshToken: '' }));
    storeTokens(fakeTokens({ tag: 'written', orgId: '', idToken: '' }));
    await waitForHostWrites();
    const writes = host.commandsCalled('write_session_credential');
    expect(writes).toHaveLength(1);
    expect(writes[0].args).toMatchObject({ refreshToken: 'refresh-u1-written', idToken: null, orgId: null, userKey: 'u1:', updatedBy: 'localhost' });
    expect(writes[0].args).not.toHaveProperty('expectedSession');
  });

  it('in the desktop program keeps the tokens out of the webview storage, whose files other users may read', async () => {
    // What an earlier version left: the tokens in session storage, the refresh token in local storage.
    const earlier = fakeTokens({ tag: 'earlier' });
    storeTokens(earlier, undefined, false);
    installFakeHost();
    expect(getTokens()).toEqual(earlier);
    expect(sessionStorage.getItem('tovrel_tokens')).toBeNull();

    const tokens = fakeTokens({ sub: 'u7', orgId: 'org9' });
    storeTokens(tokens);
    await waitForHostWrites();
    expect(getTokens()).toEqual(tokens);
    expect(isSignedIn()).toBe(true);
    expect(sessionStorage.getItem('tovrel_tokens')).toBeNull();
    expect(localStorage.getItem('refresh_token')).toBeNull();
    expect(JSON.stringify({ ...localStorage, ...sessionStorage })).not.toContain(tokens.accessToken);
    expect(localStorage.getItem('session_user_key')).toBe('u7:org9');

    clearTokens();
    expect(getTokens()).toBeNull();
  });

  it('works from memory when session storage is unusable', () => {
    vi.spyOn(window, 'sessionStorage', 'get').mockReturnValue({
      setItem: () => {
        throw new DOMException('full', 'QuotaExceededError');
      },
    } as unknown as Storage);
    const tokens = fakeTokens();
    storeTokens(tokens, undefined, false);
    expect(getTokens()).toEqual(tokens);
    expect(isSignedIn()).toBe(true);
    clearTokens();
    expect(getTokens()).toBeNull();
  });
});

describe('listeners', () => {
  it('tell about every change, and about identity changes only when the identity moved', () => {
    const tokens = vi.fn();
    const users = vi.fn();
    const offTokens = onTokensChanged(tokens);
    const offUsers = onUserChanged(users);
    storeTokens(fakeTokens({ sub: 'u1', tag: 'a' }), undefined, false);
    storeTokens(fakeTokens({ sub: 'u1', tag: 'b' }), undefined, false);
    storeTokens(fakeTokens({ sub: 'u1', orgId: 'org2' }), undefined, false);
    clearTokens();
    offTokens();
    offUsers();
    storeTokens(fakeTokens({ sub: 'u3' }), undefined, false);
    expect(tokens).toHaveBeenCalledTimes(4);
    expect(tokens).toHaveBeenLastCalledWith(null);
    expect(users.mock.calls).toEqual([
      ['u1:org1', null],
      ['u1:org2', 'u1:org1'],
      [null, 'u1:org2'],
    ]);
  });

  it('report a listener that throws and still call the others', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const boom = new Error('boom');
    const after = vi.fn();
    const offs = [
      onTokensChanged(() => {
        throw boom;
      }),
      onTokensChanged(after),
      onUserChanged(() => {
        throw boom;
      }),
      onUserChanged(after),
    ];
    storeTokens(fakeTokens(), undefined, false);
    offs.forEach((off) => off());
    expect(after).toHaveBeenCalledTimes(2);
    expect(error).toHaveBeenCalledWith('[auth] onTokensChanged handler error:', boom);
    expect(error).toHaveBeenCalledWith('[auth] onUserChanged handler error:', boom);
  });
});

describe('reading the session', () => {
  it.each([
    { name: 'the tokens', tokens: { scopes: ['a'] }, scopes: ['a'] },
    { name: 'the access token scopes array', tokens: { scopes: [], accessToken: fakeJwt({ sub: 'u', scopes: ['b', 'c'] }) }, scopes: ['b', 'c'] },
    { name: 'the access token scope text', tokens: { scopes: [], accessToken: fakeJwt({ sub: 'u', scope: 'd  e' }) }, scopes: ['d', 'e'] },
  ])('scopes come from $name', ({ tokens, scopes }) => {
    storeTokens(fakeTokens(tokens), undefined, false);
    expect(getScopes()).toEqual(scopes);
  });

  it('reads claims from the id token, else from the access token', () => {
    storeTokens(fakeTokens({ idToken: fakeJwt({ sub: 'u1', email: 'a@b.c' }) }), undefined, false);
    expect(getUserClaims()).toMatchObject({ email: 'a@b.c' });
    storeTokens(fakeTokens({ idToken: '' }), undefined, false);
    expect(getUserClaims()).toMatchObject({ sub: 'u1', tag: '1' });
  });

  it.each([
    { name: 'valid tokens', expiresIn: 60_000, signedIn: true, any: true, granted: true },
    { name: 'tokens expired 10 s ago', expiresIn: -10_000, signedIn: false, any: false, granted: false },
  ])('$name: signed in $signedIn', ({ expiresIn, signedIn, any, granted }) => {
    storeTokens(fakeTokens({ expiresAt: Date.now() + expiresIn, scopes: ['finance:voucher:write'] }), undefined, false);
    expect(isSignedIn()).toBe(signedIn);
    expect(hasAnyScope()).toBe(any);
    expect(hasAnyScope('x', 'finance:voucher:write')).toBe(granted);
    expect(hasAnyScope('x')).toBe(false);
  });
});
