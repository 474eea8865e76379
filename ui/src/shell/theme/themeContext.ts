import { createContext } from 'react';
import type { ResolvedTheme } from './productPalette';
import type { ThemePreference } from './themePreference';

export interface ThemeContextValue {
  /** The stored preference. */
  theme: ThemePreference;
  /** What is on screen now. */
  resolved: ResolvedTheme;
  setTheme: (theme: ThemePreference) => void;
  /** light → dark → auto → light. */
  cycleTheme: () => void;
}

export const ThemeContext = createContext<ThemeContextValue | null>(null);
