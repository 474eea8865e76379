import { describe, expect, it } from 'vitest';
import { parseBusinessLink } from './businessLink';

const base = 'tovrel-finance://business';
const long = 'x'.repeat(257);

describe('business link parsing', () => {
  it.each([
    {
      name: 'scope keys come out in table order, view first',
      link: `${base}?from=2024-03-01&to=2024-03-31&shopId=S1&view=profit`,
      want: '/business?view=profit&shopId=S1&from=2024-03-01&to=2024-03-31',
    },
    { name: 'costs view', link: `${base}?view=costs&currency=usd`, want: '/business?view=costs&currency=usd' },
    { name: 'unknown keys are dropped', link: `${base}?view=profit&colour=red&sku=A1`, want: '/business?view=profit&sku=A1' },
    { name: 'an empty value is dropped, not copied', link: `${base}?view=profit&sku=&asin=B0`, want: '/business?view=profit&asin=B0' },
    {
      name: 'all twelve keys, in order',
      link: `${base}?currency=USD&dateBasis=site&timezone=UTC&to=2024-01-02&from=2024-01-01&sku=K&asin=B&marketplaceId=M2&marketplace=M&shopId=7&asOf=2024-01-02T00%3A00Z&range=24h&view=profit`,
      want: '/business?view=profit&range=24h&asOf=2024-01-02T00%3A00Z&shopId=7&marketplace=M&marketplaceId=M2&asin=B&sku=K&from=2024-01-01&to=2024-01-02&timezone=UTC&dateBasis=site&currency=USD',
    },
    { name: 'values are re-encoded', link: `${base}?view=profit&sku=a%20b%26c`, want: '/business?view=profit&sku=a+b%26c' },
    { name: 'a value of exactly 256 characters', link: `${base}?view=profit&sku=${'y'.repeat(256)}`, want: `/business?view=profit&sku=${'y'.repeat(256)}` },
    { name: 'from equal to to', link: `${base}?view=profit&from=2024-03-01&to=2024-03-01`, want: '/business?view=profit&from=2024-03-01&to=2024-03-01' },
  ])('$name', ({ link, want }) => {
    expect(parseBusinessLink(link)).toBe(want);
  });

  it.each([
    ['another view', `${base}?view=orders`],
    ['no view', `${base}?sku=A`],
    ['a port', 'tovrel-finance://business:8080?view=profit'],
    ['a fragment', `${base}?view=profit#x`],
    ['an empty fragment', `${base}?view=profit#`],
    ['a trailing slash', `${base}/?view=profit`],
    ['a path', `${base}/x?view=profit`],
    ['a user', 'tovrel-finance://me@business?view=profit'],
    ['a password', 'tovrel-finance://me:pw@business?view=profit'],
    ['another host', 'tovrel-finance://sso?view=profit'],
    ['another scheme', 'https://business?view=profit'],
    ['not a URL', 'business?view=profit'],
    ['a from not in YYYY-MM-DD', `${base}?view=profit&from=2024-3-1`],
    ['a to not in YYYY-MM-DD', `${base}?view=profit&to=20240301`],
    ['from after to', `${base}?view=profit&from=2024-03-02&to=2024-03-01`],
    ['a value over 256 characters', `${base}?view=profit&sku=${long}`],
    ['a control character', `${base}?view=profit&sku=a%0Ab`],
    ['a delete character', `${base}?view=profit&shopId=a%7Fb`],
  ])('drops a link with %s', (_, link) => {
    expect(parseBusinessLink(link)).toBeNull();
  });
});
