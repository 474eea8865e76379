import { installProductTheme } from './productStylesheet';
import { applyResolvedTheme, readThemePreference, resolveTheme, systemPrefersDark } from './themePreference';

/** Paints the product colours and the stored theme before the first render, so nothing flashes. */
export function initTheme(): void {
  installProductTheme();
  applyResolvedTheme(resolveTheme(readThemePreference(), systemPrefersDark()));
}
