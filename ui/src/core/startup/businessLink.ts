/** The scope keys a business link may carry, in the order the destination lists them, with the label the note box shows. */
export const BUSINESS_SCOPE_KEYS = [
  { key: 'range', label: '统计周期' },
  { key: 'asOf', label: '统计截至' },
  { key: 'shopId', label: '店铺' },
  { key: 'marketplace', label: '站点' },
  { key: 'marketplaceId', label: '站点 ID' },
  { key: 'asin', label: 'ASIN' },
  { key: 'sku', label: 'SKU' },
  { key: 'from', label: '开始' },
  { key: 'to', label: '结束' },
  { key: 'timezone', label: '时区' },
  { key: 'dateBasis', label: '日期口径' },
  { key: 'currency', label: '来源币种' },
] as const;

export type BusinessScopeKey = (typeof BUSINESS_SCOPE_KEYS)[number]['key'];
export type BusinessView = 'profit' | 'costs';

export const BUSINESS_PATH = '/business';

const MAX_VALUE_LENGTH = 256;
const DAY = /^\d{4}-\d{2}-\d{2}$/;
const CONTROL = /[\u0000-\u001f\u007f]/;

/**
 * The in-app destination a business link of the outside dashboard asks for, or null when the link is
 * not one or fails any check (then it is dropped as a whole). The scope is copied in a fixed order,
 * so two links with the same scope give the same destination, and so the same tab.
 */
export function parseBusinessLink(link: string): string | null {
  let url: URL;
  try {
    url = new URL(link);
  } catch {
    return null;
  }
  if (url.protocol !== 'tovrel-finance:' || url.host !== 'business') return null;
  // The raw text decides about "#": an empty fragment leaves `hash` empty.
  if (url.pathname !== '' || url.username || url.password || url.port || link.includes('#')) return null;
  const view = url.searchParams.get('view');
  if (view !== 'profit' && view !== 'costs') return null;

  const out = new URLSearchParams({ view });
  for (const { key } of BUSINESS_SCOPE_KEYS) {
    const value = url.searchParams.get(key);
    if (!value) continue;
    if (value.length > MAX_VALUE_LENGTH || CONTROL.test(value)) return null;
    if ((key === 'from' || key === 'to') && !DAY.test(value)) return null;
    out.set(key, value);
  }
  const from = out.get('from');
  const to = out.get('to');
  if (from && to && from > to) return null;
  return `${BUSINESS_PATH}?${out.toString()}`;
}
