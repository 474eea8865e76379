import { readCents } from '@/core/money/money';

const RATE_TEXT = /^\s*(\d{1,7})(?:\.(\d{1,6}))?\s*$/;

/** A rate as the service keeps it, in millionths of a yuan per unit; undefined when it is not one. */
export function rateMicros(text: string): bigint | undefined {
  const match = RATE_TEXT.exec(text);
  if (!match) return undefined;
  const micros = BigInt(match[1]) * 1_000_000n + BigInt((match[2] ?? '').padEnd(6, '0'));
  return micros > 0n ? micros : undefined;
}

/**
 * original × rate in cents, rounded once, halves away from zero: the same figure the service checks
 * the line against. Integers throughout, so 15.79 × 7.0891 is 111.94 and never a float's neighbour.
 */
export function yuanCentsOf(originalText: string, rateText: string): number | undefined {
  const original = readCents(originalText);
  const micros = rateMicros(rateText);
  if (!original || !original.exact || micros === undefined) return undefined;
  const product = BigInt(original.cents) * micros;
  const magnitude = product < 0n ? -product : product;
  const rounded = (magnitude + 500_000n) / 1_000_000n;
  return Number(product < 0n ? -rounded : rounded);
}
