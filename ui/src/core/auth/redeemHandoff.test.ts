import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { installFakeHost, removeFakeHost } from '@/core/testing/fakeHost';
import { fakeTokens, tokenAnswer } from '@/core/testing/fakeTokens';
import { redeemHandoff } from './redeemHandoff';
import { getTokens } from './tokenStore';
import { userKeyOf } from './userKey';

let net: FakeFetch;

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  net = installFakeFetch();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => removeFakeHost());

const { expires_in: _lifetime, ...handoffAnswer } = tokenAnswer({ tag: 'handoff' });

describe('hand-off redemption', () => {
  it('signs in with the ticket and shares the session with the host', async () => {
    const host = installFakeHost();
    const expiresAt = Date.now() + 3_600_000;
    net.on('POST', 'auth/launcher-handoff', json({ ...handoffAnswer, expires_at: expiresAt }));

    await expect(redeemHandoff('a'.repeat(40))).resolves.toBe(true);

    expect(net.calls[0].body).toEqual({ ticket: 'a'.repeat(40), productId: 'finance' });
    expect(getTokens()).toMatchObject({ refreshToken: 'refresh-u1-handoff', expiresAt, idToken: '', orgId: 'org1' });
    expect(host.session).toMatchObject({ refreshToken: 'refresh-u1-handoff', expiresAt });
    expect(host.commandsCalled('write_session_credential')).toHaveLength(1);
  });

  it.each([
    { name: 'the service refuses the ticket', answer: () => json({ message: 'used' }, 400) },
    { name: 'the answer lacks the organisation', answer: () => json({ ...handoffAnswer, org_id: undefined, expires_in: 600 }) },
    { name: 'the answer is already expired', answer: () => json({ ...handoffAnswer, expires_at: Date.now() - 1 }) },
    { name: 'the account lacks the product', answer: () => json({ ...handoffAnswer, expires_in: 600, scopes: ['launcher:other:read'] }) },
  ])('stays signed out without a message when $name', async ({ answer }) => {
    const host = installFakeHost();
    net.on('POST', 'auth/launcher-handoff', answer());
    await expect(redeemHandoff('t')).resolves.toBe(false);
    expect(getTokens()).toBeNull();
    expect(host.session).toBeNull();
  });

  it('never replaces another user signed in on the host', async () => {
    const other = fakeTokens({ sub: 'u2' });
    const host = installFakeHost({ session: { ...other, userKey: userKeyOf(other) } });
    net.on('POST', 'auth/launcher-handoff', json({ ...handoffAnswer, expires_in: 600 }));
    await expect(redeemHandoff('t')).resolves.toBe(false);
    expect(host.session).toMatchObject({ accessToken: other.accessToken });
    expect(getTokens()).toBeNull();
  });
});
