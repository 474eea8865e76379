import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { FakeEventSource } from './fakeEventSource';
import type { NotificationRecord } from './notificationApi';
import { NotificationBell } from './NotificationBell';

const rec = (id: string, extra: Partial<NotificationRecord> = {}): NotificationRecord => ({
  id,
  title: `标题 ${id}`,
  body: `正文 ${id}`,
  createdAt: new Date().toISOString(),
  isRead: false,
  severity: 'info',
  type: 'finance.x',
  ...extra,
});

let fake: FakeFetch;
beforeEach(async () => {
  await storeTokens(fakeTokens(), undefined, false);
  FakeEventSource.install();
  fake = installFakeFetch();
});
afterEach(() => {
  clearTokens();
  vi.unstubAllGlobals();
});

async function mount(unread: number, records: NotificationRecord[] = []) {
  fake.on('GET', 'notifications/unread-count', json({ count: unread }));
  fake.on('GET', 'notifications', json({ data: records, total: records.length, unread }));
  await renderWithI18n(<NotificationBell />);
  await waitFor(() => expect(FakeEventSource.live()).toHaveLength(1));
  return FakeEventSource.live()[0];
}

describe('notification bell', () => {
  it('reads 99+ above 99 on the bell and in the pop-over', async () => {
    await mount(150, [rec('1')]);
    await waitFor(() => expect(screen.getByTestId('notification-badge').textContent).toBe('99+'));
    fireEvent.click(screen.getByRole('button', { name: '消息' }));
    await waitFor(() => expect(screen.getByTestId('popover-count').textContent).toBe('99+'));
  });

  it('shows one banner and one list entry for the same notification pushed twice', async () => {
    const stream = await mount(0);
    act(() => stream.push({ kind: 'notification', payload: rec('5', { title: '第一次' }) }));
    expect(screen.getByTestId('notification-banner').textContent).toContain('第一次');
    fireEvent.click(screen.getByTestId('notification-banner'));
    await screen.findByRole('dialog', { name: '消息中心' });
    fireEvent.keyDown(window, { key: 'Escape' });
    act(() => stream.push({ kind: 'notification', payload: rec('5', { title: '第二次' }) }));
    expect(screen.queryByTestId('notification-banner')).toBeNull();

    fake.on('GET', 'notifications', new Response('down', { status: 500 }));
    fireEvent.click(screen.getByRole('button', { name: '消息' }));
    const rows = await screen.findAllByTestId('notification-row');
    expect(rows).toHaveLength(1);
    expect(rows[0].textContent).toContain('第二次');
  });

  it('takes the count the stream pushes', async () => {
    const stream = await mount(2);
    await waitFor(() => expect(screen.getByTestId('notification-badge').textContent).toBe('2'));
    act(() => stream.push({ kind: 'unread', payload: { count: 0 } }));
    expect(screen.queryByTestId('notification-badge')).toBeNull();
  });

  it.each([
    ['a click marks it read', (el: HTMLElement) => fireEvent.click(el), 1],
    ['Enter opens without marking it read', (el: HTMLElement) => fireEvent.keyDown(el, { key: 'Enter' }), 0],
    ['Space opens without marking it read', (el: HTMLElement) => fireEvent.keyDown(el, { key: ' ' }), 0],
  ])('banner: %s', async (_, use, marks) => {
    // The centre lists it too: opening on it must not mark it read behind the key's back.
    const stream = await mount(1, [rec('b 1')]);
    fake.on('PATCH', 'notifications/b%201/read', new Response(null, { status: 204 }));
    act(() => stream.push({ kind: 'notification', payload: rec('b 1') }));
    use(screen.getByTestId('notification-banner'));
    const centre = await screen.findByRole('dialog', { name: '消息中心' });
    expect(screen.queryByTestId('notification-banner')).toBeNull();
    await within(centre).findByTestId('notification-detail');
    await new Promise((r) => setTimeout(r, 10));
    expect(fake.callsTo('PATCH', 'notifications/b%201/read')).toHaveLength(marks);
  });
});
