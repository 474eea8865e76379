export const MAX_TABS = 12;

export interface OpenTab {
  id: string;
  /** Route path with its query, as opened or as last navigated inside the tab. */
  path: string;
  /**
   * A title the opener gave. Without one the strip resolves the title from the path in the current
   * language, so a language switch retitles every tab.
   */
  title?: string;
  lastActiveAt: number;
}

export interface TabState {
  tabs: OpenTab[];
  activeId: string | null;
}

/** Drops trailing "/" from the path part so "/funds/journal/" and "/funds/journal" are one tab; the query is kept as is. */
export function normalizeTabPath(path: string): string {
  const at = path.indexOf('?');
  const pathname = at < 0 ? path : path.slice(0, at);
  const trimmed = pathname.replace(/\/+$/, '') || '/';
  return at < 0 ? trimmed : `${trimmed}?${path.slice(at + 1)}`;
}

let runningCounter = 0;

export function newTabId(now: number = Date.now()): string {
  runningCounter += 1;
  return `tab-${now.toString(36)}-${runningCounter}`;
}

export function openTab(state: TabState, path: string, title: string | undefined, now: number, makeId = newTabId): TabState {
  const wanted = normalizeTabPath(path);
  const existing = state.tabs.find((tab) => normalizeTabPath(tab.path) === wanted);
  if (existing) return activateTab(state, existing.id, now);

  const created: OpenTab = { id: makeId(now), path, title, lastActiveAt: now };
  let tabs = [...state.tabs, created];
  if (tabs.length > MAX_TABS) {
    // The tab the user was just looking at is spared, so opening a page from it never makes it vanish.
    const candidates = tabs.filter((tab) => tab.id !== state.activeId && tab.id !== created.id);
    const evicted = candidates.reduce((oldest, tab) => (tab.lastActiveAt < oldest.lastActiveAt ? tab : oldest));
    tabs = tabs.filter((tab) => tab.id !== evicted.id);
  }
  return { tabs, activeId: created.id };
}

export function closeTab(state: TabState, id: string): TabState {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  if (index < 0) return state;
  const tabs = state.tabs.filter((tab) => tab.id !== id);
  if (state.activeId !== id) return { tabs, activeId: state.activeId };
  const next = tabs[index] ?? tabs[tabs.length - 1];
  return { tabs, activeId: next?.id ?? null };
}

export function activateTab(state: TabState, id: string, now: number): TabState {
  if (!state.tabs.some((tab) => tab.id === id)) return state;
  return {
    tabs: state.tabs.map((tab) => (tab.id === id ? { ...tab, lastActiveAt: now } : tab)),
    activeId: id,
  };
}

/** What a tab's own router reports after navigating: the tab follows it and is retitled from the new path unless a title comes along. */
export function updateTabPath(state: TabState, id: string, path: string, title: string | undefined, now: number): TabState {
  const target = state.tabs.find((tab) => tab.id === id);
  if (!target || target.path === path) return state;
  return {
    ...state,
    tabs: state.tabs.map((tab) => (tab.id === id ? { ...tab, path, title, lastActiveAt: now } : tab)),
  };
}
