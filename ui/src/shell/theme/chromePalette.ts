import type { ResolvedTheme } from './productPalette';

export type ChromeColour =
  | 'railBg'
  | 'panelBg'
  | 'mainBg'
  | 'topBarBg'
  | 'border'
  | 'textHeading'
  | 'textBody'
  | 'textMuted'
  | 'railIcon'
  | 'railIconHover'
  | 'railHoverBg'
  | 'panelItemHoverBg'
  | 'panelItemHoverText'
  | 'hairline'
  | 'popoverBg';

export type ChromePalette = Record<ChromeColour, string>;

/** The neutral chrome; the notification pop-overs and the theme switch keep it as it is. */
export const BASE_CHROME: Record<ResolvedTheme, ChromePalette> = {
  light: {
    railBg: '#FFFFFF',
    panelBg: '#FAFBFD',
    mainBg: '#F4F6FA',
    topBarBg: '#FFFFFF',
    border: '#E5E8EB',
    textHeading: '#333347',
    textBody: '#6B6B80',
    textMuted: '#8E8EA0',
    railIcon: '#8E8EA0',
    railIconHover: '#6B6B80',
    railHoverBg: '#F0F3F8',
    panelItemHoverBg: 'rgba(255,255,255,0.8)',
    panelItemHoverText: '#333347',
    hairline: 'rgba(15,18,30,0.06)',
    popoverBg: 'linear-gradient(180deg, rgba(255,255,255,0.98) 0%, rgba(250,250,252,0.97) 100%)',
  },
  dark: {
    railBg: '#15151D',
    panelBg: '#17171F',
    mainBg: '#0E0E14',
    topBarBg: '#15151D',
    border: '#2A2A38',
    textHeading: '#E8E8F2',
    textBody: '#B8B8C8',
    textMuted: '#7A7A8C',
    railIcon: '#7A7A8C',
    railIconHover: '#B8B8C8',
    railHoverBg: '#23232F',
    panelItemHoverBg: 'rgba(255,255,255,0.06)',
    panelItemHoverText: '#E8E8F2',
    hairline: 'rgba(255,255,255,0.07)',
    popoverBg: 'linear-gradient(180deg, rgba(28,28,38,0.98) 0%, rgba(22,22,30,0.97) 100%)',
  },
};

// The shell frame of a product palette draws on the product colour set instead, through the
// variables of the product stylesheet, so it follows the theme without knowing which one is on.
const PRODUCT_FRAME: Omit<ChromePalette, 'hairline'> = {
  railBg: 'var(--color-content2)',
  panelBg: 'var(--color-content1)',
  mainBg: 'var(--color-background)',
  topBarBg: 'var(--color-content1)',
  border: 'var(--color-divider)',
  textHeading: 'var(--color-foreground)',
  textBody: 'var(--color-default-600)',
  textMuted: 'var(--color-default-500)',
  railIcon: 'var(--color-default-500)',
  railIconHover: 'var(--color-foreground)',
  railHoverBg: 'var(--color-default-100)',
  panelItemHoverBg: 'var(--color-default-100)',
  panelItemHoverText: 'var(--color-foreground)',
  popoverBg: 'var(--color-content1)',
};

/** The colours of the shell's frame (rail, group menus, top bar, tab strip) for a theme. */
export function frameChrome(theme: ResolvedTheme): ChromePalette {
  return { ...PRODUCT_FRAME, hairline: BASE_CHROME[theme].hairline };
}
