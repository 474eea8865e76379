import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { FakeEventSource } from '@/shell/notifications/fakeEventSource';
import type { NotificationRecord } from '@/shell/notifications/notificationApi';
import { TabsContext, type TabsApi } from '@/shell/tabs/tabsContext';
import { NotificationCentre } from './NotificationCentre';

const openExternal = vi.fn(async (_url: string) => {});
vi.mock('@/core/host', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core/host')>()),
  openExternal: (url: string) => openExternal(url),
}));

const rec = (id: string, extra: Partial<NotificationRecord> = {}): NotificationRecord => ({
  id,
  title: `标题 ${id}`,
  body: `正文 ${id}`,
  createdAt: new Date().toISOString(),
  isRead: false,
  severity: 'info',
  type: 'finance',
  ...extra,
});

let fake: FakeFetch;
const failed = () => json({ message: 'down' }, 500);
const ok = () => new Response(null, { status: 204 });

beforeEach(async () => {
  await storeTokens(fakeTokens(), undefined, false);
  FakeEventSource.install();
  fake = installFakeFetch();
  openExternal.mockClear();
});
afterEach(() => {
  clearTokens();
  vi.unstubAllGlobals();
});

async function open(records: NotificationRecord[], selectedId: string | null = null) {
  fake.on('GET', 'notifications', json({ data: records, total: records.length, unread: records.filter((r) => !r.isRead).length }));
  const openTab = vi.fn();
  const tabs = { openTab } as unknown as TabsApi;
  const onUnreadChange = vi.fn();
  await renderWithI18n(
    <TabsContext.Provider value={tabs}>
      <NotificationCentre initialSelectedId={selectedId} onClose={() => {}} onUnreadChange={onUnreadChange} />
    </TabsContext.Provider>,
  );
  await screen.findAllByTestId('notification-row');
  return { openTab, onUnreadChange };
}

const rowIds = () => screen.queryAllByTestId('notification-row').map((r) => r.getAttribute('data-id'));
const row = (id: string) => screen.getAllByTestId('notification-row').find((r) => r.getAttribute('data-id') === id)!;

// Each change is tried against a failing and an answering service: the list moves only on a yes.
describe('changes wait for the service', () => {
  const cases: Array<{
    name: string;
    method: string;
    path: string;
    act: () => void;
    before: { ids: string[]; unreadText: string };
    after: { ids: string[]; unreadText: string };
  }> = [
    {
      name: 'clear',
      method: 'DELETE',
      path: 'notifications/clear',
      act: () => fireEvent.click(screen.getByRole('button', { name: '清空' })),
      before: { ids: ['1', '2'], unreadText: '2 未读' },
      after: { ids: [], unreadText: '已全部读完' },
    },
    {
      name: 'read all',
      method: 'POST',
      path: 'notifications/read-all',
      act: () => fireEvent.click(screen.getByRole('button', { name: '全部已读' })),
      before: { ids: ['1', '2'], unreadText: '2 未读' },
      after: { ids: ['1', '2'], unreadText: '已全部读完' },
    },
    {
      name: 'delete',
      method: 'DELETE',
      path: 'notifications/1',
      act: () => fireEvent.click(within(row('1')).getByRole('button', { name: '删除' })),
      before: { ids: ['1', '2'], unreadText: '2 未读' },
      after: { ids: ['2'], unreadText: '1 未读' },
    },
    {
      name: 'read',
      method: 'PATCH',
      path: 'notifications/1/read',
      act: () => fireEvent.click(row('1')),
      before: { ids: ['1', '2'], unreadText: '2 未读' },
      after: { ids: ['1', '2'], unreadText: '1 未读' },
    },
  ];

  it.each(cases)('$name keeps the list when the service refuses', async ({ method, path, act, before }) => {
    await open([rec('1'), rec('2')]);
    fake.on(method, path, failed());
    act();
    await waitFor(() => expect(fake.callsTo(method, path)).toHaveLength(1));
    await new Promise((r) => setTimeout(r, 20));
    expect(rowIds()).toEqual(before.ids);
    expect(screen.getByTestId('centre-unread').textContent).toBe(before.unreadText);
  });

  it.each(cases)('$name changes the list once the service agreed', async ({ method, path, act, after }) => {
    await open([rec('1'), rec('2')]);
    fake.on(method, path, ok());
    act();
    await waitFor(() => expect(screen.getByTestId('centre-unread').textContent).toBe(after.unreadText));
    expect(rowIds()).toEqual(after.ids);
  });
});

describe('detail', () => {
  it.each([
    ['in-app path', '/accounting/vouchers', 'tab'],
    ['web address', 'https://example.test/x', 'external'],
    ['javascript address', 'javascript:alert(document.cookie)', 'none'],
    ['data address', 'data:text/html,<script>alert(1)</script>', 'none'],
  ])('a %s: "前往处理" %s', async (_, link, expected) => {
    const { openTab } = await open([rec('1', { isRead: true, data: { link, batch: 'mb1' } })], '1');
    const detail = await screen.findByTestId('notification-detail');
    expect(within(detail).getAllByTestId('detail-row')).toHaveLength(1);
    const goTo = within(detail).queryByText('前往处理');
    if (expected === 'none') {
      expect(goTo).toBeNull();
      return;
    }
    fireEvent.click(goTo!);
    if (expected === 'tab') {
      expect(openTab).toHaveBeenCalledWith(link);
      expect(openExternal).not.toHaveBeenCalled();
    } else {
      expect(openExternal).toHaveBeenCalledWith(link);
      expect(openTab).not.toHaveBeenCalled();
    }
  });

  it('shows service text as text, never as markup', async () => {
    const markup = '<img src=x onerror="window.__hit=1"><b>粗</b>';
    await open([rec('1', { isRead: true, title: markup, body: markup, data: { note: markup } })], '1');
    const detail = await screen.findByTestId('notification-detail');
    expect(detail.querySelector('img')).toBeNull();
    expect(detail.querySelector('b')).toBeNull();
    expect(within(detail).getAllByText(markup).length).toBeGreaterThanOrEqual(3);
  });

  it('puts a pushed record at the head without a second copy', async () => {
    await open([rec('1'), rec('2')]);
    await waitFor(() => expect(FakeEventSource.live()).toHaveLength(1));
    FakeEventSource.live()[0].push({ kind: 'notification', payload: rec('2', { title: '新' }) });
    await waitFor(() => expect(rowIds()).toEqual(['2', '1']));
  });
});
