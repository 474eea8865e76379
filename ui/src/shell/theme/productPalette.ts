import { mixHex } from './colourMath';

export type ResolvedTheme = 'light' | 'dark';

export interface ProductPalette {
  id: string;
  name: string;
  identity: string;
  action: string;
  bright: string;
  tint: string;
}

export const FINANCE_PALETTE: ProductPalette = {
  id: 'finance',
  name: 'Finance',
  identity: '#8A6B3F',
  action: '#725B37',
  bright: '#D7BE8E',
  tint: '#F4F0E8',
};

const WHITE = '#FFFFFF';
const DARK_BACKGROUND = '#14181D';

export const SHADE_STEPS = [50, 100, 200, 300, 400, 500, 600, 700, 800, 900] as const;
export const SEMANTIC_COLOURS = ['primary', 'secondary', 'success', 'warning', 'danger'] as const;

// Light scales lighten up to 500 and darken from 600, so 600 is the base colour; dark scales darken
// towards the dark background up to 500 and lighten from 600, so 500 is the base. Either way the
// low numbers sit near the page and the high numbers stand out from it.
const SHADE_RULE: Record<ResolvedTheme, { weights: readonly number[]; low: string; high: string }> = {
  light: { weights: [0.94, 0.87, 0.73, 0.55, 0.29, 0.12, 0, 0.14, 0.29, 0.45], low: WHITE, high: DARK_BACKGROUND },
  dark: { weights: [0.9, 0.82, 0.68, 0.49, 0.25, 0, 0.12, 0.28, 0.45, 0.64], low: DARK_BACKGROUND, high: WHITE },
};

/** Shades 50..900 of one base colour, keyed by step. */
export function shadeScale(base: string, theme: ResolvedTheme): Record<number, string> {
  const rule = SHADE_RULE[theme];
  return Object.fromEntries(
    SHADE_STEPS.map((step, i) => [step, mixHex(base, step < 600 ? rule.low : rule.high, rule.weights[i])]),
  );
}

const DEFAULT_SCALE: Record<ResolvedTheme, readonly string[]> = {
  light: ['#F8F9FA', '#EEF1F3', '#DDE3E8', '#BAC5CE', '#7B8996', '#5E6C79', '#44515E', '#303C47', '#242C35', '#14181D'],
  dark: ['#1C2127', '#252D35', '#35404A', '#465461', '#748391', '#A3AFBA', '#CAD2DA', '#E7EBEF', '#F0F3F5', '#FFFFFF'],
};

const SURFACES: Record<ResolvedTheme, Record<string, string>> = {
  light: {
    background: '#F3F4F5',
    foreground: '#242C35',
    content1: '#FFFFFF',
    content2: '#F8F9FA',
    content3: '#ECEFF1',
    content4: '#DBE0E4',
    divider: '#DBE0E4',
    secondary: '#536C85',
    success: '#287353',
    warning: '#895E19',
    danger: '#B13E46',
  },
  dark: {
    background: '#14181D',
    foreground: '#E7EBEF',
    content1: '#1C2127',
    content2: '#222930',
    content3: '#2C343D',
    content4: '#3A4550',
    divider: '#3A4550',
    secondary: '#B5C4D5',
    success: '#89C9AE',
    warning: '#E0BD78',
    danger: '#F0A5A5',
  },
};

/**
 * Every named colour of one theme, NAME → "#RRGGBB": surfaces, the semantic colours with their
 * -foreground and 50..900 shades, and the default grey scale. Primary and focus come from the
 * palette: the action colour on light, the brighter one on dark where the action colour is too dim.
 */
export function productColourSet(palette: ProductPalette, theme: ResolvedTheme): Record<string, string> {
  const surfaces = SURFACES[theme];
  const primary = theme === 'light' ? palette.action : palette.bright;
  const colours: Record<string, string> = { ...surfaces, focus: primary, primary };
  const onSemantic = theme === 'light' ? WHITE : DARK_BACKGROUND;
  for (const name of SEMANTIC_COLOURS) {
    colours[`${name}-foreground`] = onSemantic;
    const scale = shadeScale(colours[name], theme);
    for (const step of SHADE_STEPS) colours[`${name}-${step}`] = scale[step];
  }
  DEFAULT_SCALE[theme].forEach((hex, i) => (colours[`default-${SHADE_STEPS[i]}`] = hex));
  colours.default = colours['default-100'];
  colours['default-foreground'] = colours.foreground;
  return colours;
}

/** The product's own accents, which the shell frame and the sign-in page draw on. */
export function productAccents(palette: ProductPalette, theme: ResolvedTheme) {
  return {
    identity: theme === 'light' ? palette.identity : mixHex(palette.identity, WHITE, 0.48),
    tint: theme === 'light' ? palette.tint : mixHex(palette.identity, DARK_BACKGROUND, 0.8),
  };
}
