/**
 * The preset gallery, drawn here rather than fetched: the program must work without reaching any
 * outside image service. A preset is saved as the address "tovrel://app/avatars/<set>/<seed>.svg";
 * `avatarSource` turns such an address back into its picture wherever the avatar is shown.
 */
export type AvatarSet = 'people' | 'abstract';

const PEOPLE_SEEDS = [
  'aurora', 'basil', 'cedar', 'dahlia', 'ember', 'fern', 'ginger', 'hazel', 'indigo', 'juniper',
  'kiwi', 'lotus', 'maple', 'nectar', 'olive', 'pepper', 'quartz', 'river', 'saffron', 'tulip',
  'umber', 'violet', 'willow', 'xenia', 'yarrow', 'zinnia', 'acorn', 'birch', 'clover', 'delta',
];
const ABSTRACT_SEEDS = [
  'arc', 'bloom', 'comet', 'dune', 'echo', 'flux', 'glyph', 'halo', 'ion', 'jade',
  'kite', 'lumen', 'mesa', 'nova', 'orbit', 'prism', 'quill', 'ripple', 'spire', 'tide',
  'umbra', 'vortex', 'wave', 'xylem', 'yonder', 'zenith', 'atlas', 'beacon', 'cipher', 'drift',
];

export const AVATAR_SETS: Record<AvatarSet, string[]> = { people: PEOPLE_SEEDS, abstract: ABSTRACT_SEEDS };

const PRESET_PREFIX = 'tovrel://app/avatars/';
const PRESET_PATTERN = /^tovrel:\/\/app\/avatars\/(people|abstract)\/([a-z]+)\.svg$/;

export const presetUrl = (set: AvatarSet, seed: string) => `${PRESET_PREFIX}${set}/${seed}.svg`;

function hash(text: string): number {
  let h = 2166136261;
  for (const char of text) h = Math.imul(h ^ char.charCodeAt(0), 16777619);
  return h >>> 0;
}

const SKIN = ['#F5D0B5', '#E8B896', '#D19A73', '#A86F4C', '#7A4E33', '#F2C9A0'];
const HAIR = ['#2B2220', '#5A3825', '#8A5A2B', '#C89B5C', '#3E3A4A', '#9C4A2F', '#1F2A3A'];
const BACKDROP = ['#E8DFD0', '#D6E4EC', '#E3E8D5', '#EFD9D6', '#DCDDF0', '#F1E6C8', '#D5E8E1'];
const SHIRT = ['#725B37', '#536C85', '#287353', '#895E19', '#B13E46', '#44515E'];
const ABSTRACT = ['#725B37', '#D7BE8E', '#536C85', '#B5C4D5', '#287353', '#89C9AE', '#895E19', '#E0BD78', '#B13E46', '#F0A5A5'];

const pick = <T,>(list: T[], n: number) => list[n % list.length];

function personSvg(seed: string): string {
  const h = hash(seed);
  const skin = pick(SKIN, h);
  const hair = pick(HAIR, h >>> 3);
  const shirt = pick(SHIRT, h >>> 6);
  const back = pick(BACKDROP, h >>> 9);
  const long = (h >>> 12) % 2 === 0;
  const smile = 44 + ((h >>> 14) % 4);
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><rect width="64" height="64" fill="${back}"/>${
    long ? `<rect x="17" y="18" width="30" height="30" rx="12" fill="${hair}"/>` : ''
  }<path d="M12 64c0-12 9-19 20-19s20 7 20 19z" fill="${shirt}"/><circle cx="32" cy="30" r="13" fill="${skin}"/><path d="M19 28c0-9 6-14 13-14s13 5 13 14c-4-5-9-7-13-7s-9 2-13 7z" fill="${hair}"/><circle cx="27" cy="31" r="1.6" fill="#2B2220"/><circle cx="37" cy="31" r="1.6" fill="#2B2220"/><path d="M28 36q4 ${smile - 41} 8 0" stroke="#2B2220" stroke-width="1.4" fill="none" stroke-linecap="round"/></svg>`;
}

function abstractSvg(seed: string): string {
  const h = hash(seed);
  const [a, b, c] = [pick(ABSTRACT, h), pick(ABSTRACT, h >>> 4), pick(ABSTRACT, h >>> 8)];
  const angle = (h >>> 12) % 360;
  const shape = (h >>> 20) % 3;
  const figure =
    shape === 0
      ? `<circle cx="${20 + ((h >>> 22) % 24)}" cy="${20 + ((h >>> 25) % 24)}" r="16" fill="${c}" opacity="0.85"/>`
      : shape === 1
        ? `<rect x="14" y="14" width="36" height="36" rx="6" fill="${c}" opacity="0.8" transform="rotate(${angle % 90} 32 32)"/>`
        : `<path d="M32 8 58 54H6z" fill="${c}" opacity="0.8" transform="rotate(${angle} 32 32)"/>`;
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><defs><linearGradient id="g" gradientTransform="rotate(${angle} .5 .5)"><stop offset="0" stop-color="${a}"/><stop offset="1" stop-color="${b}"/></linearGradient></defs><rect width="64" height="64" fill="url(#g)"/>${figure}</svg>`;
}

/** The address an <img> can load for a saved avatar: presets are drawn, anything else is used as it is. */
export function avatarSource(url: string | null | undefined): string | undefined {
  if (!url) return undefined;
  const preset = PRESET_PATTERN.exec(url);
  if (!preset) return url;
  const [, set, seed] = preset;
  const svg = set === 'people' ? personSvg(seed) : abstractSvg(seed);
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}
