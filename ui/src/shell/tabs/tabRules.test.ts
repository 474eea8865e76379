import { describe, expect, it } from 'vitest';
import { closeTab, MAX_TABS, normalizeTabPath, openTab, type TabState } from './tabRules';

const ids = () => {
  let n = 0;
  return () => `t${++n}`;
};

function openAll(paths: string[]): TabState {
  const makeId = ids();
  return paths.reduce<TabState>((state, path, i) => openTab(state, path, undefined, 1000 + i, makeId), { tabs: [], activeId: null });
}

describe('tab path normalisation', () => {
  it.each([
    ['/funds/journal/', '/funds/journal'],
    ['/funds/journal///', '/funds/journal'],
    ['/', '/'],
    ['///', '/'],
    ['', '/'],
    ['/funds/journal/?x=1/', '/funds/journal?x=1/'],
    ['/a?b=1&c=/', '/a?b=1&c=/'],
  ])('%s → %s', (path, expected) => expect(normalizeTabPath(path)).toBe(expected));
});

describe('opening tabs', () => {
  it('reuses the tab whose normalised path matches, keeping its path and title', () => {
    const makeId = ids();
    let state = openTab({ tabs: [], activeId: null }, '/funds/journal', 'Journal', 1, makeId);
    state = openTab(state, '/', undefined, 2, makeId);
    state = openTab(state, '/funds/journal/', 'Other', 3, makeId);
    expect(state.tabs.map((t) => [t.id, t.path, t.title, t.lastActiveAt])).toEqual([
      ['t1', '/funds/journal', 'Journal', 3],
      ['t2', '/', undefined, 2],
    ]);
    expect(state.activeId).toBe('t1');
  });

  it('opens a separate tab for the same page with a query', () => {
    const state = openAll(['/funds/journal', '/funds/journal?x=1']);
    expect(state.tabs.map((t) => t.path)).toEqual(['/funds/journal', '/funds/journal?x=1']);
    expect(state.activeId).toBe('t2');
  });

  it('evicts the least recently active tab other than the one active before, when a thirteenth opens', () => {
    const paths = Array.from({ length: MAX_TABS }, (_, i) => `/p${i}`);
    // t1 is the oldest but is the one shown when the new tab opens, so t2 goes instead.
    const before = { ...openAll(paths), activeId: 't1' };
    const state = openTab(before, '/new', undefined, 6000, () => 'fresh');
    expect(state.tabs).toHaveLength(MAX_TABS);
    expect(state.tabs.map((t) => t.id)).not.toContain('t2');
    expect(state.tabs.map((t) => t.id)).toContain('t1');
    expect(state.tabs[state.tabs.length - 1].id).toBe('fresh');
    expect(state.activeId).toBe('fresh');
  });

  it('evicts the first tab in strip order when several share the oldest time', () => {
    const makeId = ids();
    let state: TabState = { tabs: [], activeId: null };
    for (let i = 0; i < MAX_TABS; i++) state = openTab(state, `/p${i}`, undefined, i < 3 ? 7 : 100 + i, makeId);
    state = openTab(state, '/new', undefined, 999, makeId);
    expect(state.tabs.map((t) => t.id).slice(0, 2)).toEqual(['t2', 't3']);
  });
});

describe('closing tabs', () => {
  const three = () => ({ ...openAll(['/a', '/b', '/c']) });

  it.each([
    { name: 'active middle tab activates its right-hand neighbour', active: 't2', close: 't2', left: ['t1', 't3'], nowActive: 't3' },
    { name: 'active last tab activates the new last tab', active: 't3', close: 't3', left: ['t1', 't2'], nowActive: 't2' },
    { name: 'inactive tab leaves the active one alone', active: 't3', close: 't1', left: ['t2', 't3'], nowActive: 't3' },
    { name: 'unknown id changes nothing', active: 't1', close: 'nope', left: ['t1', 't2', 't3'], nowActive: 't1' },
  ])('closing the $name', ({ active, close, left, nowActive }) => {
    const state = closeTab({ ...three(), activeId: active }, close);
    expect(state.tabs.map((t) => t.id)).toEqual(left);
    expect(state.activeId).toBe(nowActive);
  });

  it('closing the only tab leaves no tab and none active', () => {
    expect(closeTab(openAll(['/']), 't1')).toEqual({ tabs: [], activeId: null });
  });
});
