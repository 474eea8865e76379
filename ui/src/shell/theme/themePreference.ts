import type { ResolvedTheme } from './productPalette';

export type ThemePreference = 'light' | 'dark' | 'auto';

export const THEME_STORAGE_KEY = 'tovrel_theme_pref';

const DARK_QUERY = '(prefers-color-scheme: dark)';

/** The stored preference; anything absent, unreadable or unknown reads as "auto". */
export function readThemePreference(): ThemePreference {
  let stored: string | null = null;
  try {
    stored = window.localStorage.getItem(THEME_STORAGE_KEY);
  } catch {
    // unusable storage: follow the system
  }
  return stored === 'light' || stored === 'dark' || stored === 'auto' ? stored : 'auto';
}

export function writeThemePreference(preference: ThemePreference): void {
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, preference);
  } catch {
    // still applied for this run
  }
}

export function systemPrefersDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(DARK_QUERY).matches;
}

/** Calls back on every change of the system's colour-scheme preference; returns the unsubscribe. */
export function watchSystemScheme(onChange: (prefersDark: boolean) => void): () => void {
  if (typeof window.matchMedia !== 'function') return () => {};
  const query = window.matchMedia(DARK_QUERY);
  const handle = (event: MediaQueryListEvent) => onChange(event.matches);
  query.addEventListener('change', handle);
  return () => query.removeEventListener('change', handle);
}

export function resolveTheme(preference: ThemePreference, prefersDark: boolean): ResolvedTheme {
  if (preference === 'auto') return prefersDark ? 'dark' : 'light';
  return preference;
}

export function nextTheme(preference: ThemePreference): ThemePreference {
  return preference === 'light' ? 'dark' : preference === 'dark' ? 'auto' : 'light';
}

export function applyResolvedTheme(theme: ResolvedTheme, root: HTMLElement = document.documentElement): void {
  root.classList.remove('light', 'dark');
  root.classList.add(theme);
  root.style.colorScheme = theme;
}
