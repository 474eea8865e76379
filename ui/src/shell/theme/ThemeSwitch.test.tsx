import { act, cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTestI18n } from '@/core/i18n/testI18n';
import { ThemeProvider } from './ThemeProvider';
import { ThemeSwitch } from './ThemeSwitch';
import { THEME_STORAGE_KEY } from './themePreference';

/** A controllable system colour-scheme preference. */
function fakeSystemScheme(prefersDark: boolean) {
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const query = {
    matches: prefersDark,
    addEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) => listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', () => query);
  return (dark: boolean) => {
    query.matches = dark;
    act(() => listeners.forEach((listener) => listener({ matches: dark } as MediaQueryListEvent)));
  };
}

function renderSwitch(language = 'zh-CN') {
  return render(
    <I18nextProvider i18n={createTestI18n(language)}>
      <ThemeProvider>
        <ThemeSwitch />
      </ThemeProvider>
    </I18nextProvider>,
  );
}

const rootClass = () => document.documentElement.className;

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = '';
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('ThemeSwitch', () => {
  it('reads an unknown stored value as "follow the system", and choosing 深色 stores and applies dark', async () => {
    fakeSystemScheme(false);
    localStorage.setItem(THEME_STORAGE_KEY, 'blue');
    renderSwitch();
    expect(screen.getByRole('radiogroup', { name: '主题' })).toBeInTheDocument();
    expect(screen.getByRole('radio', { name: '跟随系统' })).toBeChecked();
    expect(rootClass()).toBe('light');

    await userEvent.click(screen.getByRole('radio', { name: '深色' }));
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe('dark');
    expect(rootClass()).toBe('dark');
    expect(document.documentElement.style.colorScheme).toBe('dark');
    expect(screen.getByRole('radio', { name: '深色' })).toBeChecked();
  });

  it('follows the system while on auto, and ignores it once a theme is chosen', async () => {
    const setSystemDark = fakeSystemScheme(false);
    renderSwitch();
    setSystemDark(true);
    expect(rootClass()).toBe('dark');

    await userEvent.click(screen.getByRole('radio', { name: '浅色' }));
    setSystemDark(false);
    setSystemDark(true);
    expect(rootClass()).toBe('light');
  });

  it('takes a choice made in another window of the same origin', () => {
    fakeSystemScheme(false);
    renderSwitch();
    localStorage.setItem(THEME_STORAGE_KEY, 'dark');
    act(() => window.dispatchEvent(new StorageEvent('storage', { key: THEME_STORAGE_KEY, newValue: 'dark' })));
    expect(rootClass()).toBe('dark');
    expect(screen.getByRole('radio', { name: '深色' })).toBeChecked();
  });

  it('labels itself in English once the language is English', () => {
    fakeSystemScheme(false);
    renderSwitch('en-US');
    expect(screen.getByRole('radiogroup', { name: 'Theme' })).toBeInTheDocument();
    expect(screen.getByRole('radio', { name: 'System' })).toBeChecked();
  });
});
