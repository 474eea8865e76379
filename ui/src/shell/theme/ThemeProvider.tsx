import { useCallback, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from 'react';
import { ThemeContext, type ThemeContextValue } from './themeContext';
import {
  THEME_STORAGE_KEY,
  applyResolvedTheme,
  nextTheme,
  readThemePreference,
  resolveTheme,
  systemPrefersDark,
  watchSystemScheme,
  writeThemePreference,
  type ThemePreference,
} from './themePreference';

export interface ThemeProviderProps {
  children: ReactNode;
}

/** Keeps the root's light/dark class in step with the preference, the system and other windows. */
export function ThemeProvider({ children }: ThemeProviderProps) {
  const [theme, setThemeState] = useState<ThemePreference>(readThemePreference);
  const [prefersDark, setPrefersDark] = useState(systemPrefersDark);
  const resolved = resolveTheme(theme, prefersDark);

  useEffect(() => watchSystemScheme(setPrefersDark), []);

  useEffect(() => {
    // Another window of the same origin changed the preference (or cleared storage).
    const handleStorage = (event: StorageEvent) => {
      if (event.key === THEME_STORAGE_KEY || event.key === null) setThemeState(readThemePreference());
    };
    window.addEventListener('storage', handleStorage);
    return () => window.removeEventListener('storage', handleStorage);
  }, []);

  // Before paint, so a switch never shows one frame of mismatched colours.
  useLayoutEffect(() => applyResolvedTheme(resolved), [resolved]);

  const setTheme = useCallback((next: ThemePreference) => {
    writeThemePreference(next);
    setThemeState(next);
  }, []);

  const cycleTheme = useCallback(() => setTheme(nextTheme(theme)), [setTheme, theme]);

  const value = useMemo<ThemeContextValue>(() => ({ theme, resolved, setTheme, cycleTheme }), [theme, resolved, setTheme, cycleTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}
