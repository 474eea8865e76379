import type { FormatterModule } from 'i18next';
import { formatNumber } from '@/components/format/formatNumber';

/**
 * Placeholders that carry a count in the texts ("共 {{total}} 条", "{{count}} vouchers", "{{n}} 笔请款").
 * Ids, years and codes go through other names and keep their digits as they are.
 */
const COUNT_KEYS = new Set(['count', 'total', 'done', 'n']);

/**
 * Groups the thousands of a count written into a text (6,010 rather than 6010), as every count on the
 * pages is written; the texts themselves stay as they are, and the number still picks the plural.
 */
export const countFormatter: FormatterModule = {
  type: 'formatter',
  init() {},
  add() {},
  addCached() {},
  format(value, format, _lng, options) {
    if (format || typeof value !== 'number' || !COUNT_KEYS.has(String(options?.interpolationkey))) return value;
    return Number.isInteger(value) ? formatNumber(value) : value;
  },
};
