import { hexToHslText, mixHex } from './colourMath';
import { FINANCE_PALETTE, productAccents, productColourSet, type ProductPalette, type ResolvedTheme } from './productPalette';

export const PRODUCT_STYLESHEET_ID = 'tovrel-product-theme';
export const PRODUCT_THEME_ATTRIBUTE = 'data-tovrel-theme';

const FONT_STACK = "'SF Pro Text', -apple-system, BlinkMacSystemFont, 'PingFang SC', 'Microsoft YaHei', sans-serif";

function themeBlock(selector: string, palette: ProductPalette, theme: ResolvedTheme): string {
  const colours = productColourSet(palette, theme);
  const accents = productAccents(palette, theme);
  const lines = [`color-scheme: ${theme};`];
  for (const [name, hex] of Object.entries(colours)) {
    lines.push(`--color-${name}: ${hex};`, `--kit-${name}: ${hexToHslText(hex)};`);
  }
  lines.push(
    `--product-identity: ${accents.identity};`,
    `--product-tint: ${accents.tint};`,
    `--product-action: ${colours.primary};`,
    `--product-ink: ${colours.foreground};`,
    `--product-canvas: ${colours.background};`,
    `--product-surface: ${colours.content1};`,
    `--product-border: ${colours.divider};`,
  );
  return `${selector} {\n  ${lines.join('\n  ')}\n}`;
}

function rgba(hex: string, alpha: number): string {
  const rgb = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
  return `rgba(${rgb.join(', ')}, ${alpha})`;
}

/** The whole product stylesheet for a palette, both themes included, keyed on the root's class. */
export function productStylesheet(palette: ProductPalette = FINANCE_PALETTE): string {
  const s = `html[${PRODUCT_THEME_ATTRIBUTE}="${palette.id}"]`;
  return [
    themeBlock(`${s}:not(.dark)`, palette, 'light'),
    themeBlock(`${s}.dark`, palette, 'dark'),
    `${s} body {\n  background: var(--product-canvas);\n  color: var(--product-ink);\n  font-family: ${FONT_STACK};\n}`,
    `${s} :focus-visible {\n  outline: 2px solid var(--product-action);\n  outline-offset: 3px;\n}`,
    // The sign-in page: the drifting spots calm down to still, faint glows in the product's colours,
    // and its submit button always carries the action colour, whatever the theme's primary is.
    `${s}.dark .login-bg {\n  background: #14181D;\n}`,
    `${s} .login-bg::before,\n${s} .login-bg::after,\n${s} .login-orb {\n  opacity: 0.14;\n  animation: none;\n}`,
    `${s} .login-bg::before {\n  background: radial-gradient(circle, ${palette.identity} 0%, transparent 70%);\n}`,
    `${s} .login-bg::after {\n  background: radial-gradient(circle, ${palette.action} 0%, transparent 70%);\n}`,
    `${s} [data-testid="login-submit"],\n${s} .btn-gradient {\n  background: ${palette.action} !important;\n  color: #FFFFFF !important;\n}`,
    `${s} .logo-glow {\n  box-shadow: 0 0 0 1px ${rgba(palette.identity, 0.25)}, 0 8px 28px ${rgba(mixHex(palette.identity, '#FFFFFF', 0.2), 0.35)};\n}`,
    `${s} table {\n  font-variant-numeric: tabular-nums;\n}`,
    `${s} .card {\n  border: 1px solid var(--product-border);\n  box-shadow: 0 1px 2px rgba(15, 18, 30, 0.04);\n}`,
    `@media (prefers-reduced-motion: reduce) {\n  ${s} *,\n  ${s} *::before,\n  ${s} *::after {\n    animation-duration: 0.01ms !important;\n    transition-duration: 0.01ms !important;\n  }\n}`,
  ].join('\n\n');
}

/**
 * Marks the root with the palette and writes the stylesheet into the head: one element, created on
 * the first call and rewritten on later ones, so calling it again never stacks duplicate rules.
 */
export function installProductTheme(palette: ProductPalette = FINANCE_PALETTE, doc: Document = document): HTMLStyleElement {
  doc.documentElement.setAttribute(PRODUCT_THEME_ATTRIBUTE, palette.id);
  let style = doc.getElementById(PRODUCT_STYLESHEET_ID) as HTMLStyleElement | null;
  if (!style) {
    style = doc.createElement('style');
    style.id = PRODUCT_STYLESHEET_ID;
    doc.head.appendChild(style);
  }
  style.textContent = productStylesheet(palette);
  return style;
}
