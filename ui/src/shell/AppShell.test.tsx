import { act, fireEvent, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { Link } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { AppShell } from './AppShell';
import { ThemeProvider } from './theme/ThemeProvider';
import { OPEN_DELAY_MS } from './rail/useGroupMenu';

// A page with state of its own and a link inside its tab, standing in for the journal.
vi.mock('@/shell/routes/routeTable', async (importOriginal) => {
  const original = await importOriginal<typeof import('./routes/routeTable')>();
  const { useUnsavedChanges } = await import('@/core/tabs/unsavedChanges');
  function CounterPage() {
    const [count, setCount] = useState(0);
    // A count is input the page would lose, as typed voucher lines are.
    useUnsavedChanges(count > 0);
    return (
      <div>
        <button type="button" onClick={() => setCount((n) => n + 1)}>
          count {count}
        </button>
        <Link to="/funds/journal/2024">detail</Link>
      </div>
    );
  }
  return {
    ...original,
    routeTable: [...original.routeTable.filter((r) => r.path !== '/funds/journal'), { path: '/funds/journal', page: CounterPage }, { path: '/funds/journal/:year', page: CounterPage }],
  };
});

beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  installFakeFetch().on('GET', 'users/me', json({ displayName: '王会计', email: 'wang@example.com', avatarUrl: null }));
});
afterEach(() => {
  clearTokens();
  vi.useRealTimers();
});

const renderShell = () =>
  renderWithI18n(
    <ThemeProvider>
      <AppShell />
    </ThemeProvider>,
  );

const tabTitles = () => within(screen.getByRole('tablist', { name: /打开的功能页|Open pages/ })).getAllByRole('tab').map((tab) => tab.textContent);
const activeTab = () => within(screen.getByRole('tablist', { name: /打开的功能页|Open pages/ })).getAllByRole('tab').find((tab) => tab.getAttribute('aria-selected') === 'true')?.textContent;
const crumbs = () => within(screen.getByRole('navigation', { name: '面包屑' })).getAllByRole('listitem').map((li) => li.textContent);
const railButton = (group: string) => document.querySelector<HTMLButtonElement>(`[data-group="${group}"]`)!;

describe('app shell', () => {
  it('starts with the home tab, its crumbs and the dashboard group marked', async () => {
    await renderShell();
    expect(tabTitles()).toEqual(['总览']);
    expect(crumbs()).toEqual(['仪表盘', '总览']);
    expect(railButton('dashboard')).toHaveAttribute('aria-current', 'true');
    expect(await screen.findByRole('button', { name: '王会计' })).toHaveTextContent('王');
  });

  it('opens a group’s first page from the rail, keeps a hidden tab’s state, and reuses a tab for the same path', async () => {
    await renderShell();
    await userEvent.click(railButton('funds'));
    expect(tabTitles()).toEqual(['总览', '资金流水']);
    expect(crumbs()).toEqual(['资金', '资金流水']);
    await userEvent.click(screen.getByRole('button', { name: 'count 0' }));
    await userEvent.click(screen.getByRole('button', { name: 'count 1' }));

    // Another page from the menu (the clicks in the page closed it; the pointer opens it again), then back to the journal.
    fireEvent.mouseEnter(railButton('funds'));
    const menu = await screen.findByRole('menu', { name: '资金' });
    await userEvent.click(within(menu).getByRole('menuitem', { name: '收款单' }));
    expect(activeTab()).toBe('收款单');
    expect(screen.getByRole('button', { name: 'count 2', hidden: true })).toBeInTheDocument();

    await userEvent.click(railButton('funds'));
    expect(tabTitles()).toEqual(['总览', '资金流水', '收款单']);
    expect(activeTab()).toBe('资金流水');
    expect(screen.getByRole('button', { name: 'count 2' })).toBeVisible();
  });

  it('follows navigation inside a tab with its path, title and crumbs', async () => {
    await renderShell();
    await userEvent.click(railButton('funds'));
    await userEvent.click(screen.getByRole('link', { name: 'detail' }));
    expect(activeTab()).toBe('资金流水 · 2024');
    expect(crumbs()).toEqual(['资金', '资金流水 · 2024']);
    expect(tabTitles()).toHaveLength(2);
  });

  it('closes tabs and leaves the page area empty after the last', async () => {
    await renderShell();
    await userEvent.click(railButton('funds'));
    await userEvent.click(screen.getByRole('button', { name: '关闭 资金流水' }));
    expect(tabTitles()).toEqual(['总览']);
    expect(activeTab()).toBe('总览');
    await userEvent.click(screen.getByRole('button', { name: '关闭 总览' }));
    expect(within(screen.getByRole('tablist', { name: /打开的功能页|Open pages/ })).queryAllByRole('tab')).toHaveLength(0);
    expect(screen.queryByRole('tabpanel')).toBeNull();
    expect(crumbs()).toEqual(['仪表盘']);
  });

  it('asks before closing a tab whose page holds unsaved input, and keeps it when told no', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    try {
      await renderShell();
      await userEvent.click(railButton('funds'));
      await userEvent.click(screen.getByRole('button', { name: '关闭 资金流水' }));
      expect(confirm).not.toHaveBeenCalled();
      expect(tabTitles()).toEqual(['总览']);

      await userEvent.click(railButton('funds'));
      await userEvent.click(screen.getByRole('button', { name: 'count 0' }));
      await userEvent.click(screen.getByRole('button', { name: '关闭 资金流水' }));
      expect(confirm).toHaveBeenCalledWith('「资金流水」有未保存的内容，确定关闭吗？');
      expect(tabTitles()).toEqual(['总览', '资金流水']);

      confirm.mockReturnValue(true);
      await userEvent.click(screen.getByRole('button', { name: '关闭 资金流水' }));
      expect(tabTitles()).toEqual(['总览']);
    } finally {
      confirm.mockRestore();
    }
  });

  it('titles the personal settings tab in the language shown, also after a switch', async () => {
    const { i18n } = await renderShell();
    await userEvent.click(await screen.findByRole('button', { name: '王会计' }));
    await userEvent.click(await screen.findByRole('menuitem', { name: '个人设置' }));
    expect(activeTab()).toBe('个人设置');
    await act(() => i18n.changeLanguage('en-US'));
    expect(activeTab()).toBe('Personal Settings');
  });

  it('draws English rail names whole: no word is longer than the button holds, the full name is the tooltip', async () => {
    await renderWithI18n(
      <ThemeProvider>
        <AppShell />
      </ThemeProvider>,
      { language: 'en-US' },
    );
    const buttons = [...document.querySelectorAll<HTMLButtonElement>('[data-group]')];
    expect(buttons.length).toBeGreaterThan(5);
    for (const button of buttons) {
      const label = button.querySelector('span')!.textContent ?? '';
      const longest = Math.max(...label.split(/\s+/).map((word) => word.length));
      expect({ group: button.dataset.group, longest: longest <= 10 }).toEqual({ group: button.dataset.group, longest: true });
    }
    expect(railButton('recon')).toHaveAttribute('title', 'Reconciliation');
    expect(railButton('recon').querySelector('span')).toHaveTextContent('Recon');
  });

  it('opens only the menu the pointer rests on, 60 ms after it arrives', async () => {
    vi.useFakeTimers();
    await renderShell();
    fireEvent.mouseEnter(railButton('funds'));
    act(() => vi.advanceTimersByTime(OPEN_DELAY_MS - 20));
    fireEvent.mouseLeave(railButton('funds'));
    fireEvent.mouseEnter(railButton('profit'));
    act(() => vi.advanceTimersByTime(OPEN_DELAY_MS - 1));
    expect(document.querySelector('[data-group-menu]')).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect([...document.querySelectorAll('[data-group-menu]')].map((menu) => menu.getAttribute('data-group-menu'))).toEqual(['profit']);

    fireEvent.keyDown(window, { key: 'Escape' });
    expect(document.querySelector('[data-group-menu]')).toBeNull();
  });

  it('gives a group with a single item no menu', async () => {
    vi.useFakeTimers();
    const { navigationConfig } = await import('./navigation/navigationConfig');
    const recon = navigationConfig.find((g) => g.id === 'recon')!;
    const original = recon.children;
    recon.children = [original[0]];
    try {
      await renderShell();
      fireEvent.mouseEnter(railButton('recon'));
      act(() => vi.advanceTimersByTime(500));
      expect(document.querySelector('[data-group-menu]')).toBeNull();
    } finally {
      recon.children = original;
    }
  });

  it('is worked by keyboard alone: arrows into the group menu, Escape back to the rail, a choice to the page heading', async () => {
    await renderShell();
    railButton('funds').focus();
    await userEvent.keyboard('{ArrowDown}');
    const menu = screen.getByRole('menu', { name: '资金' });
    expect(document.activeElement).toBe(within(menu).getAllByRole('menuitem')[0]);
    await userEvent.keyboard('{ArrowUp}');
    expect(document.activeElement).toHaveTextContent('收款平台');
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(railButton('funds'));

    // Focus leaving the rail for the page closes the menu, so it never covers the page's fields.
    await userEvent.keyboard('{ArrowDown}');
    await userEvent.tab();
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(railButton('funds'));

    await userEvent.keyboard('{ArrowDown}{ArrowDown}{Enter}');
    expect(activeTab()).toBe('付款单');
    // The chosen item went away with its menu; the focus lands on the new page, not the document body.
    await vi.waitFor(() => expect(document.activeElement?.closest('[role="tabpanel"]')).not.toBeNull());
  });

  it('offers a skip link first, which takes the focus past the rail to the page', async () => {
    await renderShell();
    await userEvent.tab();
    const skip = screen.getByRole('link', { name: '跳到页面内容' });
    expect(document.activeElement).toBe(skip);
    await userEvent.keyboard('{Enter}');
    expect(document.activeElement?.closest('[role="tabpanel"]')).not.toBeNull();
  });
});
