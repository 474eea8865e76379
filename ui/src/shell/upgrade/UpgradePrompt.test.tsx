import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { UpgradePrompt } from './UpgradePrompt';
import { CHECK_EVERY_MS } from './upgradeRules';

const appInfo = vi.fn(async () => ({ name: 'Tovrel Finance', version: '0.1.5', identifier: 'x' }) as { name: string; version: string; identifier: string } | null);
vi.mock('@/core/host', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core/host')>()),
  getHostAppInfo: () => appInfo(),
}));

const train = (version: string, extra: Record<string, unknown> = {}) =>
  json({ train: '2026.12', components: [{ component: 'finance', componentType: 'desktop', version, ...extra }] });

let fake: FakeFetch;
beforeEach(async () => {
  await storeTokens(fakeTokens(), undefined, false);
  fake = installFakeFetch();
});
afterEach(() => {
  clearTokens();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('upgrade prompt', () => {
  it('offers a newer release, sends only the bearer token, and opens the launcher on a click', async () => {
    fake.on('GET', 'platform/release-train/current', train('0.1.10', { enforcement: 'recommended' }));
    const opened: string[] = [];
    await renderWithI18n(<UpgradePrompt openAddress={(a) => opened.push(a)} />);
    const pill = await screen.findByTestId('upgrade-prompt');
    expect(pill.getAttribute('data-tier')).toBe('recommended');
    expect(pill.textContent).toBe('可升级0.1.10');
    expect(pill.getAttribute('aria-label')).toBe('升级 finance 到 0.1.10');
    const [call] = fake.calls;
    expect(call.url).toMatch(/\/api\/v1\/platform\/release-train\/current\?channel=stable$/);
    expect(Object.keys(call.headers)).toEqual(['authorization']);
    fireEvent.click(pill);
    expect(opened).toEqual(['tovrel-launcher://product/finance?action=upgrade']);
    expect(screen.getByTestId('upgrade-spinner')).toBeTruthy();
  });

  it.each([
    ['up to date', () => train('0.1.5-beta')],
    ['a refused check', () => json({}, 503)],
  ])('shows nothing when %s', async (_, answer) => {
    fake.on('GET', 'platform/release-train/current', answer());
    await renderWithI18n(<UpgradePrompt />);
    await waitFor(() => expect(fake.calls).toHaveLength(1));
    await new Promise((r) => setTimeout(r, 10));
    expect(screen.queryByTestId('upgrade-prompt')).toBeNull();
  });

  it('checks again after six hours, hides on a failure and keeps its state when the train lacks the product', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    // A token that outlives the eighteen hours walked through here.
    await storeTokens(fakeTokens({ expiresAt: Date.now() + 7 * 24 * 3_600_000 }), undefined, false);
    fake.on(
      'GET',
      'platform/release-train/current',
      train('0.2.0', { minVersion: '0.1.8' }),
      json({ train: 't', components: [{ component: 'launcher', version: '9.0.0' }] }),
      json({}, 500),
      train('0.3.0'),
    );
    await renderWithI18n(<UpgradePrompt />);
    expect((await screen.findByTestId('upgrade-prompt')).textContent).toBe('升级必需0.2.0');
    await act(async () => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS));
    expect(fake.calls).toHaveLength(2);
    expect(screen.getByTestId('upgrade-prompt').textContent).toBe('升级必需0.2.0');
    await act(async () => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS));
    expect(screen.queryByTestId('upgrade-prompt')).toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS));
    expect(screen.getByTestId('upgrade-prompt').textContent).toBe('可升级0.3.0');
  });

  it('without a running version offers the release as optional', async () => {
    appInfo.mockResolvedValueOnce(null);
    fake.on('GET', 'platform/release-train/current', train('0.0.1', { enforcement: 'recommended' }));
    await renderWithI18n(<UpgradePrompt />);
    expect((await screen.findByTestId('upgrade-prompt')).getAttribute('data-tier')).toBe('optional');
  });

  it('asks nothing without a token', async () => {
    clearTokens();
    await renderWithI18n(<UpgradePrompt />);
    await new Promise((r) => setTimeout(r, 10));
    expect(fake.calls).toHaveLength(0);
  });
});
