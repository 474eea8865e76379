import { describe, expect, it } from 'vitest';
import { buttonCaption, flagOf, normalizeScope, scopeOptions, searchOptions, withChosen, type BusinessScope, type ScopeTree } from './scopeRules';

const us = { id: 'm-us', name: '美国站', countryCode: 'US', currencyCode: 'USD' };
const ca = { id: 'm-ca', name: '加拿大站', countryCode: 'CA', currencyCode: 'CAD' };
const de = { id: 'm-de', name: '德国站', countryCode: 'DE', currencyCode: 'EUR' };
const uk = { id: 'm-uk', name: '英国站', countryCode: 'UK', currencyCode: 'GBP' };
const jp = { id: 'm-jp', name: '日本站', countryCode: 'JP', currencyCode: 'JPY' };

const tree: ScopeTree = [
  {
    platformType: 'amazon',
    label: 'Amazon',
    shops: [
      { id: 'A', name: '店铺A', marketplaces: [us, ca], owners: [{ id: 'o1', name: '张三' }] },
      { id: 'B', name: '店铺B', marketplaces: [de, uk, us], owners: [{ id: 'o2', name: '李四' }, { id: 'o1', name: '张三' }] },
    ],
  },
  { platformType: 'walmart', shops: [{ id: 'W', name: '沃尔玛店', marketplaces: [jp] }] },
];

describe('scope normalisation', () => {
  it.each<{ name: string; value: BusinessScope; normal: BusinessScope }>([
    { name: 'drops a marketplace that only another shop sells on', value: { shopIds: ['A'], marketplaceIds: ['m-de', 'm-us'] }, normal: { shopIds: ['A'], marketplaceIds: ['m-us'] } },
    { name: 'drops shops outside the chosen platforms', value: { platformTypes: ['walmart'], shopIds: ['A', 'W'] }, normal: { platformTypes: ['walmart'], shopIds: ['W'] } },
    { name: 'leaves empty dimensions out', value: { platformTypes: [], shopIds: [], marketplaceIds: [], owners: [], currency: '' }, normal: {} },
    { name: 'drops a dimension emptied by the rules', value: { shopIds: ['gone'], marketplaceIds: ['m-xx'] }, normal: {} },
    { name: 'keeps owners and currency as they are', value: { owners: ['o9'], currency: 'EUR' }, normal: { owners: ['o9'], currency: 'EUR' } },
  ])('$name', ({ value, normal }) => expect(normalizeScope(tree, value)).toEqual(normal));

  it('gives nothing but currency and owners for an empty tree', () => {
    expect(normalizeScope([], { shopIds: ['A'], marketplaceIds: ['m-us'], owners: ['o1'] })).toEqual({ owners: ['o1'] });
  });
});

describe('scope options', () => {
  const ids = (options: { id: string }[]) => options.map((o) => o.id);

  it('lists each marketplace once, with its region', () => {
    const { marketplace } = scopeOptions(tree, {});
    expect(marketplace.map((m) => [m.id, m.region])).toEqual([
      ['m-us', '北美区'],
      ['m-ca', '北美区'],
      ['m-de', '欧洲区'],
      ['m-uk', '欧洲区'],
      ['m-jp', undefined],
    ]);
  });

  it.each<{ value: BusinessScope; shops: string[]; owners: string[]; currencies: string[] }>([
    { value: {}, shops: ['A', 'B', 'W'], owners: ['o1', 'o2'], currencies: ['USD', 'CNY', 'CAD', 'EUR', 'GBP', 'JPY'] },
    { value: { marketplaceIds: ['m-ca'] }, shops: ['A'], owners: ['o1'], currencies: ['USD', 'CNY', 'CAD', 'EUR', 'GBP', 'JPY'] },
    { value: { marketplaceIds: ['m-us'], shopIds: ['B'] }, shops: ['A', 'B'], owners: ['o2', 'o1'], currencies: ['USD', 'CNY', 'CAD', 'EUR', 'GBP', 'JPY'] },
    { value: { platformTypes: ['walmart'] }, shops: ['W'], owners: [], currencies: ['USD', 'CNY', 'JPY'] },
  ])('for $value', ({ value, shops, owners, currencies }) => {
    const options = scopeOptions(tree, value);
    expect(ids(options.shop)).toEqual(shops);
    expect(ids(options.owner)).toEqual(owners);
    expect(ids(options.currency)).toEqual(currencies);
  });

  it('offers only the currencies that have rates once they are known', () => {
    expect(ids(scopeOptions(tree, {}, ['CNY', 'USD', 'EUR', 'SEK']).currency)).toEqual(['USD', 'CNY', 'EUR']);
  });

  it('finds marketplaces by name or country code', () => {
    const { marketplace } = scopeOptions(tree, {});
    expect(ids(searchOptions(marketplace, ' de '))).toEqual(['m-de']);
    expect(ids(searchOptions(marketplace, '英国'))).toEqual(['m-uk']);
  });

  it('clears what lies downstream when an upstream choice changes', () => {
    const value: BusinessScope = { platformTypes: ['amazon'], marketplaceIds: ['m-us'], shopIds: ['A'], owners: ['o1'], currency: 'EUR' };
    expect(withChosen(value, 'marketplace', ['m-de'])).toEqual({ platformTypes: ['amazon'], marketplaceIds: ['m-de'], shopIds: [], owners: [], currency: 'EUR' });
    expect(withChosen(value, 'platform', ['walmart'])).toEqual({ platformTypes: ['walmart'], marketplaceIds: [], shopIds: [], owners: [], currency: 'EUR' });
    expect(withChosen(value, 'shop', ['B'])).toEqual({ ...value, shopIds: ['B'] });
  });
});

describe('button captions and flags', () => {
  const options = scopeOptions(tree, {});
  it.each<{ dimension: 'marketplace' | 'shop' | 'owner' | 'currency'; value: BusinessScope; caption: string }>([
    { dimension: 'marketplace', value: {}, caption: '全部站点' },
    { dimension: 'marketplace', value: { marketplaceIds: ['m-de'] }, caption: '德国站' },
    { dimension: 'marketplace', value: { marketplaceIds: ['m-de', 'm-us'] }, caption: '站点 (2)' },
    { dimension: 'shop', value: { shopIds: ['gone'] }, caption: 'gone' },
    { dimension: 'owner', value: {}, caption: 'Listing负责人' },
    { dimension: 'currency', value: {}, caption: 'USD' },
    { dimension: 'currency', value: { currency: 'EUR' }, caption: 'EUR' },
  ])('$dimension of $value reads $caption', ({ dimension, value, caption }) => expect(buttonCaption(dimension, options[dimension], value)).toBe(caption));

  it.each([
    ['US', '🇺🇸'],
    ['uk', '🇬🇧'],
    ['EU1', ''],
    ['', ''],
  ])('flag of %s is %s', (code, flag) => expect(flagOf(code)).toBe(flag));
});
