import { describe, expect, it } from 'vitest';
import { hexToHslText, mixHex } from './colourMath';
import { FINANCE_PALETTE, shadeScale } from './productPalette';
import { PRODUCT_STYLESHEET_ID, installProductTheme, productStylesheet } from './productStylesheet';

describe('shade rule', () => {
  it.each([
    {
      theme: 'light' as const,
      base: '#725B37',
      shades: ['#f7f5f3', '#edeae5', '#d9d3c9', '#c0b5a5', '#9b8b71', '#836f4f', '#725b37', '#655233', '#57482f', '#483d2b'],
    },
    // On dark the base sits at 500; the low shades sink towards the dark background.
    {
      theme: 'dark' as const,
      base: '#D7BE8E',
      shades: ['#282928', '#373631', '#524d41', '#776d57', '#a69572', '#d7be8e', '#dcc69c', '#e2d0ae', '#e9dbc1', '#f1e8d6'],
    },
  ])('mixes the $theme primary scale', ({ theme, base, shades }) => {
    expect(Object.values(shadeScale(base, theme))).toEqual(shades);
  });

  it.each([
    { base: '#8A6B3F', target: '#FFFFFF', weight: 0.48, mixed: '#c2b29b' },
    { base: '#8A6B3F', target: '#14181D', weight: 0.8, mixed: '#2c2924' },
    // 127.5 is a half and must round up, not down through a binary fraction.
    { base: '#000000', target: '#FFFFFF', weight: 0.5, mixed: '#808080' },
  ])('mixes $base towards $target by $weight', ({ base, target, weight, mixed }) => {
    expect(mixHex(base, target, weight)).toBe(mixed);
  });

  it.each([
    { hex: '#725B37', hsl: '36.61 34.91% 33.14%' },
    { hex: '#D7BE8E', hsl: '39.45 47.71% 70.00%' },
    { hex: '#FFFFFF', hsl: '0.00 0.00% 100.00%' },
  ])('writes $hex as "$hsl"', ({ hex, hsl }) => expect(hexToHslText(hex)).toBe(hsl));
});

/** The declarations of the rule whose selector is exactly `selector`, as a name → value map. */
function declarations(css: string, selector: string): Record<string, string> {
  const start = css.indexOf(`${selector} {`);
  if (start < 0) throw new Error(`no rule for ${selector}`);
  const body = css.slice(css.indexOf('{', start) + 1, css.indexOf('}', start));
  return Object.fromEntries(
    body
      .split(';')
      .map((line) => line.trim())
      .filter(Boolean)
      .map((line) => [line.slice(0, line.indexOf(':')).trim(), line.slice(line.indexOf(':') + 1).trim()]),
  );
}

describe('product stylesheet', () => {
  const css = productStylesheet(FINANCE_PALETTE);
  const light = declarations(css, 'html[data-tovrel-theme="finance"]:not(.dark)');
  const dark = declarations(css, 'html[data-tovrel-theme="finance"].dark');

  it.each([
    { name: 'color-scheme', light: 'light', dark: 'dark' },
    { name: '--color-primary', light: '#725B37', dark: '#D7BE8E' },
    { name: '--kit-primary', light: '36.61 34.91% 33.14%', dark: '39.45 47.71% 70.00%' },
    { name: '--color-primary-50', light: '#f7f5f3', dark: '#282928' },
    { name: '--color-focus', light: '#725B37', dark: '#D7BE8E' },
    { name: '--color-background', light: '#F3F4F5', dark: '#14181D' },
    { name: '--color-default', light: '#EEF1F3', dark: '#252D35' },
    { name: '--color-danger-foreground', light: '#FFFFFF', dark: '#14181D' },
    { name: '--product-identity', light: '#8A6B3F', dark: '#c2b29b' },
    { name: '--product-tint', light: '#F4F0E8', dark: '#2c2924' },
    { name: '--product-action', light: '#725B37', dark: '#D7BE8E' },
    { name: '--product-canvas', light: '#F3F4F5', dark: '#14181D' },
    { name: '--product-border', light: '#DBE0E4', dark: '#3A4550' },
  ])('sets $name for both themes', ({ name, light: lightValue, dark: darkValue }) => {
    expect(light[name]).toBe(lightValue);
    expect(dark[name]).toBe(darkValue);
  });

  it('defines the same variables for light and dark', () => {
    expect(Object.keys(dark).sort()).toEqual(Object.keys(light).sort());
  });

  it('marks the root and writes exactly one style element however often it is installed', () => {
    installProductTheme();
    installProductTheme();
    expect(document.documentElement.getAttribute('data-tovrel-theme')).toBe('finance');
    const sheets = document.head.querySelectorAll(`style#${PRODUCT_STYLESHEET_ID}`);
    expect(sheets).toHaveLength(1);
    expect(sheets[0].textContent).toBe(css);
  });
});
