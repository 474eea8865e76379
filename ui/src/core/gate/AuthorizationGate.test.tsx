import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadPageAddress } from '@/core/auth/pageAddress';
import { NOT_GRANTED_MESSAGE } from '@/core/auth/scopeRule';
import { storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { installFakeHost, removeFakeHost } from '@/core/testing/fakeHost';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { AuthorizationGate } from './AuthorizationGate';
import { gateTexts } from './gateTexts';

vi.mock('@/core/auth/pageAddress', () => ({ loadPageAddress: vi.fn() }));

const ACCESS = 'platform/products/finance/access';
const granted = () => json({ productId: 'finance', authorized: true });
let net: FakeFetch;

/** Counts its own mounts, so a test can see the interface being rebuilt. */
let mounts = 0;
function Interface() {
  useState(() => ++mounts);
  return <p>interface</p>;
}

const renderGate = () =>
  render(
    <AuthorizationGate>
      <Interface />
    </AuthorizationGate>,
  );

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  mounts = 0;
  net = installFakeFetch();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  removeFakeHost();
});

describe('authorization gate', () => {
  it('shows the interface to a signed-out user without asking the service', async () => {
    renderGate();
    expect(await screen.findByText('interface')).toBeInTheDocument();
    expect(net.calls).toHaveLength(0);
  });

  it('waits for the access check before letting a signed-in user in', async () => {
    const tokens = fakeTokens({ orgId: '7' });
    storeTokens(tokens, undefined, false);
    net.on('GET', ACCESS, granted());
    renderGate();
    expect(screen.getByText(gateTexts.checkingTitle)).toBeInTheDocument();
    expect(await screen.findByText('interface')).toBeInTheDocument();
    expect(net.calls[0].headers).toMatchObject({ authorization: `Bearer ${tokens.accessToken}`, 'x-enterprise-id': '7' });
  });

  it.each([
    { name: 'a 403', answer: () => json({ message: 'no' }, 403), message: NOT_GRANTED_MESSAGE },
    { name: 'a 500', answer: () => json({}, 500), message: gateTexts.unavailable },
    { name: 'an unreachable service', answer: undefined, message: gateTexts.unavailable },
    { name: 'access to another product', answer: () => json({ productId: 'launcher', authorized: true }), message: gateTexts.invalid },
    { name: 'authorized as a text', answer: () => json({ productId: 'finance', authorized: 'true' }), message: gateTexts.invalid },
  ])('keeps the user out on $name', async ({ answer, message }) => {
    storeTokens(fakeTokens(), undefined, false);
    if (answer) net.on('GET', ACCESS, answer());
    renderGate();
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(screen.getByText(gateTexts.deniedTitle)).toBeInTheDocument();
    expect(screen.queryByText('interface')).toBeNull();
  });

  it('gives up on a slow check after 10 seconds', async () => {
    vi.useFakeTimers();
    storeTokens(fakeTokens(), undefined, false);
    let signal: AbortSignal | undefined;
    net.on('GET', ACCESS, (call) => {
      signal = call.init.signal ?? undefined;
      return new Promise<Response>(() => {});
    });
    renderGate();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(net.callsTo('GET', ACCESS)).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(9_999));
    expect(screen.getByText(gateTexts.checkingTitle)).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByText(gateTexts.timedOut)).toBeInTheDocument();
    expect(signal?.aborted).toBe(true);
  });

  it('replaces the interface when a re-check fails, and lets the user back in on a passing re-check', async () => {
    storeTokens(fakeTokens(), undefined, false);
    net.on('GET', ACCESS, granted(), json({}, 403), granted());
    renderGate();
    await screen.findByText('interface');

    act(() => void window.dispatchEvent(new Event('focus')));
    expect(await screen.findByText(NOT_GRANTED_MESSAGE)).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: gateTexts.recheck }));
    expect(await screen.findByText('interface')).toBeInTheDocument();
    expect(net.callsTo('GET', ACCESS)).toHaveLength(3);
  });

  it('keeps the interface shown while a re-check for the same user runs', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    storeTokens(fakeTokens(), undefined, false);
    net.on('GET', ACCESS, granted(), () => new Promise<Response>(() => {}));
    renderGate();
    await screen.findByText('interface');
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(net.callsTo('GET', ACCESS)).toHaveLength(2);
    expect(screen.getByText('interface')).toBeInTheDocument();
  });

  it('signs out from the gate screen, and shows why when that fails', async () => {
    storeTokens(fakeTokens(), undefined, false);
    const host = installFakeHost();
    host.failNext('clear_session_credential', 'session io: permission denied');
    net.on('GET', ACCESS, json({}, 403));
    net.on('POST', 'auth/logout', new Response(null, { status: 204 }));
    renderGate();

    fireEvent.click(await screen.findByRole('button', { name: gateTexts.signOut }));
    expect(await screen.findByText('session io: permission denied')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: gateTexts.signOut }));
    await vi.waitFor(() => expect(loadPageAddress).toHaveBeenCalledWith('/login'));
    expect(host.loggedOut).toBe(true);
  });

  it('rebuilds the interface for another user, after checking that user', async () => {
    storeTokens(fakeTokens({ sub: 'u1' }), undefined, false);
    net.on('GET', ACCESS, granted());
    renderGate();
    await screen.findByText('interface');
    storeTokens(fakeTokens({ sub: 'u1', tag: 'renewed' }), undefined, false);
    await screen.findByText('interface');
    expect(mounts).toBe(1);

    act(() => void storeTokens(fakeTokens({ sub: 'u2' }), undefined, false));
    expect(screen.getByText(gateTexts.checkingTitle)).toBeInTheDocument();
    await screen.findByText('interface');
    expect(mounts).toBe(2);
  });

  it.each([
    { change: 'another user', next: fakeTokens({ sub: 'u2', orgId: 'org1' }) },
    { change: 'another organisation', next: fakeTokens({ sub: 'u1', orgId: 'org2' }) },
  ])('gives $change a request cache of its own', async ({ next }) => {
    storeTokens(fakeTokens({ sub: 'u1', orgId: 'org1' }), undefined, false);
    net.on('GET', ACCESS, granted());
    const load = vi.fn(async () => `rows #${load.mock.calls.length}`);
    // The same key for both identities: only a fresh cache makes the second one ask again.
    function Rows() {
      const { data } = useQuery({ queryKey: ['rows'], queryFn: load, staleTime: Infinity });
      return <p>{data ?? 'loading'}</p>;
    }
    render(
      <AuthorizationGate>
        <Rows />
      </AuthorizationGate>,
    );
    await screen.findByText('rows #1');
    act(() => void storeTokens(fakeTokens({ sub: 'u1', orgId: 'org1', tag: 'renewed' }), undefined, false));
    await screen.findByText('rows #1');
    expect(load).toHaveBeenCalledTimes(1);

    act(() => void storeTokens(next, undefined, false));
    expect(await screen.findByText('rows #2')).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(2);
  });
});
