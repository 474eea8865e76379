import { isNavItem, type NavGroup, type NavItem } from './navigationConfig';

/** Turns a navigation entry into its text in the current language. */
export type LabelOf = (entry: { labelKey: string; defaultLabel: string }) => string;

export interface NavLocation {
  pathname: string;
  /** Query with or without its leading "?". */
  search: string;
}

export interface Crumb {
  label: string;
  /** Opened as a tab when the crumb is clicked; absent for a crumb that links nowhere. */
  path?: string;
  current: boolean;
}

export function splitPath(path: string): NavLocation {
  const at = path.indexOf('?');
  return at < 0 ? { pathname: path, search: '' } : { pathname: path.slice(0, at), search: path.slice(at + 1) };
}

const pathOnly = (path: string) => splitPath(path).pathname;
const itemsOf = (group: NavGroup) => group.children.filter(isNavItem);

export function itemMatches(itemPath: string, { pathname, search }: NavLocation): boolean {
  const { pathname: itemPathname, search: condition } = splitPath(itemPath);
  if (pathname !== itemPathname) return false;
  const query = new URLSearchParams(search);
  if (condition) {
    const [name, value = ''] = condition.split('=');
    return query.get(name) === value;
  }
  const tab = query.get('tab');
  return tab === null || tab === 'all';
}

/** True when `pathname` lies below the item: the item's path plus "/" starts it. The home item never counts. */
function isUnder(item: NavItem, pathname: string): boolean {
  const base = pathOnly(item.path);
  return base !== '/' && pathname.startsWith(base + '/');
}

function remainderSegments(item: NavItem, pathname: string): string[] {
  return pathname.slice(pathOnly(item.path).length + 1).split('/').filter(Boolean);
}

function findItem(groups: NavGroup[], test: (item: NavItem) => boolean): { group: NavGroup; item: NavItem } | undefined {
  for (const group of groups) {
    const found = itemsOf(group).find(test);
    if (found) return { group, item: found };
  }
  return undefined;
}

export function findActiveGroup(groups: NavGroup[], location: NavLocation): NavGroup | undefined {
  return (
    findItem(groups, (item) => itemMatches(item.path, location))?.group ??
    findItem(groups, (item) => (pathOnly(item.path) === location.pathname && location.pathname !== '/') || isUnder(item, location.pathname))
      ?.group
  );
}

export function titleOfPath(groups: NavGroup[], path: string, labelOf: LabelOf): string {
  const location = splitPath(path);
  const matching = findItem(groups, (item) => itemMatches(item.path, location));
  if (matching) return labelOf(matching.item);
  const below = findItem(groups, (item) => isUnder(item, location.pathname));
  if (below) {
    const rest = remainderSegments(below.item, location.pathname);
    return rest.length ? `${labelOf(below.item)} · ${rest[rest.length - 1]}` : labelOf(below.item);
  }
  const segments = location.pathname.split('/').filter(Boolean);
  return segments.length ? segments[segments.length - 1] : location.pathname;
}

export function breadcrumbsOf(groups: NavGroup[], location: NavLocation, labelOf: LabelOf): Crumb[] {
  const matching = findItem(groups, (item) => itemMatches(item.path, location));
  if (matching) {
    const { group, item } = matching;
    const items = itemsOf(group);
    if (items.length === 1 && item.path === '/') return [{ label: labelOf(item), path: item.path, current: true }];
    return [
      { label: labelOf(group), path: items[0].path, current: false },
      { label: labelOf(item), path: item.path, current: true },
    ];
  }
  const below = findItem(groups, (item) => isUnder(item, location.pathname));
  if (below) {
    const { group, item } = below;
    const rest = remainderSegments(item, location.pathname);
    const label = rest.length ? `${labelOf(item)} · ${rest[0]}` : labelOf(item);
    return [
      { label: labelOf(group), path: itemsOf(group)[0].path, current: false },
      { label, path: location.pathname + (location.search ? `?${location.search.replace(/^\?/, '')}` : ''), current: true },
    ];
  }
  return [{ label: groups.length ? labelOf(groups[0]) : '首页', current: true }];
}

/** Keeps what the scope test allows; a group left without items leaves the rail. */
export function filterNavigation(groups: NavGroup[], hasAnyScope: (scopes: string[]) => boolean): NavGroup[] {
  const allowed = (scopes?: string[]) => !scopes?.length || hasAnyScope(scopes);
  return groups
    .filter((group) => allowed(group.requiredScopes))
    .map((group) => ({ ...group, children: group.children.filter((entry) => !isNavItem(entry) || allowed(entry.requiredScopes)) }))
    .filter((group) => itemsOf(group).length > 0);
}

/** The first item of a group: what a click on its rail button opens. */
export const firstItemOf = (group: NavGroup): NavItem | undefined => itemsOf(group)[0];

/** A group with at most one item, or one that asks for none, opens no pop-over menu. */
export const hasMenu = (group: NavGroup): boolean => !group.hidePanel && itemsOf(group).length > 1;
