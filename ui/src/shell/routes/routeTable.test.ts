import { describe, expect, it } from 'vitest';
import { isNavItem, navigationConfig } from '@/shell/navigation/navigationConfig';
import { routeTable } from './routeTable';

describe('route table', () => {
  const paths = routeTable.map((route) => route.path);

  it('has a page for every navigation entry', () => {
    const missing = navigationConfig.flatMap((group) => group.children.filter(isNavItem).map((item) => item.path.split('?')[0])).filter((path) => !paths.includes(path));
    expect(missing).toEqual([]);
  });

  it('has the pages reached outside the menus and lists every path once', () => {
    expect(paths).toEqual(expect.arrayContaining(['/personal-settings', '/business']));
    expect(new Set(paths).size).toBe(paths.length);
  });
});
