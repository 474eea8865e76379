export interface MarketplaceNode {
  id: string;
  name: string;
  countryCode: string;
  currencyCode: string;
}

export interface OwnerNode {
  id: string;
  name: string;
}

export interface ShopNode {
  id: string;
  name: string;
  marketplaces?: MarketplaceNode[];
  owners?: OwnerNode[];
}

export interface PlatformNode {
  platformType: string;
  label?: string;
  shops: ShopNode[];
}

export type ScopeTree = PlatformNode[];

/** The picker's value, sent as the `scope` of report requests; an empty dimension is left out. */
export interface BusinessScope {
  platformTypes?: string[];
  marketplaceIds?: string[];
  shopIds?: string[];
  owners?: string[];
  currency?: string;
}

export type ScopeDimension = 'platform' | 'marketplace' | 'shop' | 'owner' | 'currency';

export const NORTH_AMERICA = '北美区';
export const EUROPE = '欧洲区';
const REGIONS: Record<string, string> = Object.fromEntries([
  ...['US', 'CA', 'MX', 'BR'].map((code) => [code, NORTH_AMERICA]),
  ...['GB', 'UK', 'FR', 'DE', 'IT', 'ES', 'NL', 'SE', 'PL', 'BE', 'IE', 'TR'].map((code) => [code, EUROPE]),
]);

export const regionOf = (countryCode: string): string | undefined => REGIONS[countryCode.toUpperCase()];

/** Two letters A–Z as a flag emoji (UK is written GB); nothing for anything else. */
export function flagOf(countryCode: string): string {
  const code = countryCode.toUpperCase() === 'UK' ? 'GB' : countryCode.toUpperCase();
  if (!/^[A-Z]{2}$/.test(code)) return '';
  return String.fromCodePoint(...[...code].map((letter) => 0x1f1e6 + letter.charCodeAt(0) - 65));
}

/** Anything the service answers that is not a list counts as an empty tree. */
export const asScopeTree = (answer: unknown): ScopeTree => (Array.isArray(answer) ? (answer as ScopeTree) : []);

const allowedBy = (chosen: string[] | undefined, id: string) => !chosen?.length || chosen.includes(id);
const nonEmpty = (list: string[] | undefined) => (list?.length ? list : undefined);

function uniqueById<T extends { id: string }>(items: T[]): T[] {
  const seen = new Set<string>();
  return items.filter((item) => (seen.has(String(item.id)) ? false : (seen.add(String(item.id)), true)));
}

function shopsInPlay(tree: ScopeTree, platformTypes?: string[]): ShopNode[] {
  return tree.filter((platform) => allowedBy(platformTypes, platform.platformType)).flatMap((platform) => platform.shops ?? []);
}

/**
 * Drops choices the other choices rule out: shops outside the chosen platforms, marketplaces outside
 * the chosen shops. Pages only ever see a value that passed through here.
 */
export function normalizeScope(tree: ScopeTree, value: BusinessScope): BusinessScope {
  const knownShops = shopsInPlay(tree, value.platformTypes);
  const knownShopIds = new Set(knownShops.map((shop) => String(shop.id)));
  const knownMarketplaceIds = new Set(
    knownShops.filter((shop) => allowedBy(value.shopIds, String(shop.id))).flatMap((shop) => (shop.marketplaces ?? []).map((m) => String(m.id))),
  );
  const result: BusinessScope = {};
  const platformTypes = nonEmpty(value.platformTypes);
  const shopIds = nonEmpty(value.shopIds?.filter((id) => knownShopIds.has(id)));
  const marketplaceIds = nonEmpty(value.marketplaceIds?.filter((id) => knownMarketplaceIds.has(id)));
  const owners = nonEmpty(value.owners);
  if (platformTypes) result.platformTypes = platformTypes;
  if (marketplaceIds) result.marketplaceIds = marketplaceIds;
  if (shopIds) result.shopIds = shopIds;
  if (owners) result.owners = owners;
  if (value.currency) result.currency = value.currency;
  return result;
}

export interface ScopeOption {
  id: string;
  name: string;
  countryCode?: string;
  region?: string;
}

/**
 * The options of each dimension. `convertible`, when known, is every currency the money can be shown in
 * (those with rates): the others are not offered, since every amount in them would be left out.
 */
export function scopeOptions(tree: ScopeTree, value: BusinessScope, convertible?: string[]): Record<ScopeDimension, ScopeOption[]> {
  const shops = shopsInPlay(tree, value.platformTypes);
  const marketplaces = uniqueById(shops.flatMap((shop) => shop.marketplaces ?? []));
  const hasChosenMarketplace = (shop: ShopNode) => (shop.marketplaces ?? []).some((m) => value.marketplaceIds?.includes(String(m.id)));
  const passesMarketplaces = (shop: ShopNode) => !value.marketplaceIds?.length || hasChosenMarketplace(shop);
  const currencies = [...new Set(['USD', 'CNY', ...marketplaces.map((m) => m.currencyCode).filter(Boolean)])].filter(
    (code) => !convertible || convertible.includes(code),
  );
  return {
    platform: tree.map((platform) => ({ id: platform.platformType, name: platform.label || platform.platformType })),
    marketplace: marketplaces.map((m) => ({ id: String(m.id), name: m.name, countryCode: m.countryCode, region: regionOf(m.countryCode ?? '') })),
    shop: uniqueById(shops.filter(passesMarketplaces)).map((shop) => ({ id: String(shop.id), name: shop.name })),
    owner: uniqueById(
      shops.filter((shop) => allowedBy(value.shopIds, String(shop.id)) && passesMarketplaces(shop)).flatMap((shop) => shop.owners ?? []),
    ).map((owner) => ({ id: String(owner.id), name: owner.name })),
    currency: currencies.map((code) => ({ id: code, name: code })),
  };
}

/** Keeps the options whose name, a blank and the country code contain the search text, ignoring case. */
export function searchOptions(options: ScopeOption[], search: string): ScopeOption[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return options;
  return options.filter((option) => `${option.name} ${option.countryCode ?? ''}`.toLowerCase().includes(needle));
}

export interface ScopeTexts {
  names: Record<ScopeDimension, string>;
  all: string;
  search: string;
  clear: string;
  cancel: string;
  confirm: string;
  empty: string;
  regions: { northAmerica: string; europe: string };
}

export const DEFAULT_SCOPE_TEXTS: ScopeTexts = {
  names: { platform: '平台', marketplace: '站点', shop: '店铺', owner: 'Listing负责人', currency: '币种' },
  all: '全部',
  search: '搜索',
  clear: '清除',
  cancel: '取消',
  confirm: '确定',
  empty: '暂无数据',
  regions: { northAmerica: NORTH_AMERICA, europe: EUROPE },
};

const CHOSEN: Record<Exclude<ScopeDimension, 'currency'>, keyof BusinessScope> = {
  platform: 'platformTypes',
  marketplace: 'marketplaceIds',
  shop: 'shopIds',
  owner: 'owners',
};

export function chosenIn(value: BusinessScope, dimension: Exclude<ScopeDimension, 'currency'>): string[] {
  return (value[CHOSEN[dimension]] as string[] | undefined) ?? [];
}

export function withChosen(value: BusinessScope, dimension: Exclude<ScopeDimension, 'currency'>, ids: string[]): BusinessScope {
  const next: BusinessScope = { ...value, [CHOSEN[dimension]]: ids };
  // A narrower choice upstream invalidates what was picked downstream of it.
  if (dimension === 'platform') Object.assign(next, { shopIds: [], marketplaceIds: [], owners: [] });
  if (dimension === 'marketplace') Object.assign(next, { shopIds: [], owners: [] });
  return next;
}

export function buttonCaption(dimension: ScopeDimension, options: ScopeOption[], value: BusinessScope, texts: ScopeTexts = DEFAULT_SCOPE_TEXTS): string {
  if (dimension === 'currency') return value.currency || 'USD';
  const chosen = chosenIn(value, dimension);
  const name = texts.names[dimension];
  if (chosen.length === 1) return options.find((option) => option.id === chosen[0])?.name ?? chosen[0];
  if (chosen.length > 1) return `${name} (${chosen.length})`;
  return dimension === 'owner' ? name : `${texts.all}${name}`;
}
