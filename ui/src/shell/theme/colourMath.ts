type Rgb = readonly [number, number, number];

function parseHex(hex: string): Rgb {
  const digits = hex.replace('#', '');
  if (!/^[0-9a-fA-F]{6}$/.test(digits)) throw new Error(`not a #RRGGBB colour: ${hex}`);
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16)) as unknown as Rgb;
}

function toHex(rgb: Rgb): string {
  return '#' + rgb.map((channel) => channel.toString(16).padStart(2, '0')).join('');
}

/**
 * Moves `base` towards `target` by `weight` (0..1), per channel, halves rounding up. The weight is
 * taken in hundredths and the arithmetic stays in integers, so 0.5 steps never land a hair below
 * the half through binary fractions and the published shades come out exactly.
 */
export function mixHex(base: string, target: string, weight: number): string {
  const w = Math.round(weight * 100);
  const from = parseHex(base);
  const to = parseHex(target);
  return toHex(from.map((channel, i) => Math.floor((channel * (100 - w) + to[i] * w + 50) / 100)) as unknown as Rgb);
}

/** "H S% L%" with two decimals each: the form the component kit's colour variables take. */
export function hexToHslText(hex: string): string {
  const [r, g, b] = parseHex(hex).map((channel) => channel / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const lightness = (max + min) / 2;
  const delta = max - min;
  let hue = 0;
  let saturation = 0;
  if (delta !== 0) {
    saturation = delta / (1 - Math.abs(2 * lightness - 1));
    if (max === r) hue = 60 * (((g - b) / delta) % 6);
    else if (max === g) hue = 60 * ((b - r) / delta + 2);
    else hue = 60 * ((r - g) / delta + 4);
    if (hue < 0) hue += 360;
  }
  return `${hue.toFixed(2)} ${(saturation * 100).toFixed(2)}% ${(lightness * 100).toFixed(2)}%`;
}
