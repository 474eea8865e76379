import { describe, expect, it } from 'vitest';
import { navigationConfig } from './navigationConfig';
import { breadcrumbsOf, filterNavigation, findActiveGroup, itemMatches, splitPath, titleOfPath, type LabelOf } from './navigationRules';

const labelOf: LabelOf = (entry) => entry.defaultLabel;

describe('item matching', () => {
  it.each([
    { item: '/funds/journal', at: '/funds/journal', matches: true },
    { item: '/funds/journal', at: '/funds/journal?tab=all', matches: true },
    { item: '/funds/journal', at: '/funds/journal?page=2', matches: true },
    { item: '/funds/journal', at: '/funds/journal?tab=income', matches: false },
    { item: '/funds/journal', at: '/funds/journal/7', matches: false },
    { item: '/funds/journal?tab=income', at: '/funds/journal?tab=income', matches: true },
    { item: '/funds/journal?tab=income', at: '/funds/journal', matches: false },
    { item: '/funds/journal?tab=income', at: '/funds/journal?tab=all', matches: false },
  ])('$item at $at: $matches', ({ item, at, matches }) => expect(itemMatches(item, splitPath(at))).toBe(matches));
});

describe('titles, crumbs and the active group', () => {
  it.each([
    { path: '/', title: '总览', crumbs: ['仪表盘', '总览'], group: 'dashboard' },
    { path: '/dashboard', title: '经营看板', crumbs: ['仪表盘', '经营看板'], group: 'dashboard' },
    { path: '/funds/journal', title: '资金流水', crumbs: ['资金', '资金流水'], group: 'funds' },
    { path: '/accounting/vouchers/create', title: '凭证录入', crumbs: ['会计凭证', '凭证录入'], group: 'vouchers' },
    { path: '/accounting/vouchers/42', title: '凭证列表 · 42', crumbs: ['会计凭证', '凭证列表 · 42'], group: 'vouchers' },
    { path: '/accounting/vouchers/42/edit', title: '凭证列表 · edit', crumbs: ['会计凭证', '凭证列表 · 42'], group: 'vouchers' },
    { path: '/personal-settings', title: 'personal-settings', crumbs: ['仪表盘'], group: undefined },
    { path: '/business?shop=1', title: 'business', crumbs: ['仪表盘'], group: undefined },
    // A query that no item asks for still shows the page's own name, but marks its group.
    { path: '/funds/journal?tab=income', title: 'journal', crumbs: ['仪表盘'], group: 'funds' },
  ])('$path', ({ path, title, crumbs, group }) => {
    const location = splitPath(path);
    expect(titleOfPath(navigationConfig, path, labelOf)).toBe(title);
    expect(breadcrumbsOf(navigationConfig, location, labelOf).map((c) => c.label)).toEqual(crumbs);
    expect(findActiveGroup(navigationConfig, location)?.id).toBe(group);
  });

  it('links the group crumb to the group’s first item and marks only the last crumb current', () => {
    expect(breadcrumbsOf(navigationConfig, splitPath('/funds/receipt'), labelOf)).toEqual([
      { label: '资金', path: '/funds/journal', current: false },
      { label: '收款单', path: '/funds/receipt', current: true },
    ]);
  });

  it('shows the home item alone when it is its group’s only item, and 首页 without groups', () => {
    const home = [{ ...navigationConfig[0], children: [navigationConfig[0].children[0]] }];
    expect(breadcrumbsOf(home, splitPath('/'), labelOf).map((c) => c.label)).toEqual(['总览']);
    expect(breadcrumbsOf([], splitPath('/x'), labelOf).map((c) => c.label)).toEqual(['首页']);
  });
});

describe('navigation filter', () => {
  it('hides entries whose scopes are not granted and drops groups left empty', () => {
    const [dashboard, funds] = navigationConfig;
    const groups = [
      { ...dashboard, children: [{ ...dashboard.children[0], requiredScopes: ['finance:admin'] }] },
      { ...funds, children: [funds.children[0], { ...funds.children[1], requiredScopes: ['funds:pay', 'finance:admin'] }] },
    ];
    const grantedPay = filterNavigation(groups, (scopes) => scopes.includes('funds:pay'));
    expect(grantedPay.map((g) => [g.id, g.children.length])).toEqual([['funds', 2]]);
    const grantedNone = filterNavigation(groups, () => false);
    expect(grantedNone.map((g) => [g.id, g.children.length])).toEqual([['funds', 1]]);
  });
});
