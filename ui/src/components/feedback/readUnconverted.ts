/** Money a figure left out because a currency had no rate on some days, as the service names it. */
export interface UnconvertedMoney {
  currency: string;
  firstDay: string;
  lastDay: string;
  days: number;
}

/** The `unconverted` list of a service answer; anything malformed is dropped rather than shown wrong. */
export function readUnconverted(answer: unknown): UnconvertedMoney[] {
  const list = (answer as { unconverted?: unknown } | null | undefined)?.unconverted;
  if (!Array.isArray(list)) return [];
  return list.flatMap((item): UnconvertedMoney[] => {
    const { currency, firstDay, lastDay, days } = (item ?? {}) as Record<string, unknown>;
    if (typeof currency !== 'string' || typeof firstDay !== 'string' || typeof lastDay !== 'string' || typeof days !== 'number') return [];
    return [{ currency, firstDay, lastDay, days }];
  });
}
