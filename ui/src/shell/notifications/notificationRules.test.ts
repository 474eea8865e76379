import { describe, expect, it } from 'vitest';
import type { NotificationRecord } from './notificationApi';
import { SeenIds, badgeOf, countText, detailRows, goToOf, relativeTime, withAtHead } from './notificationRules';

const record = (id: string, extra: Partial<NotificationRecord> = {}): NotificationRecord => ({
  id,
  title: `t${id}`,
  body: '',
  createdAt: '2026-01-01T00:00:00Z',
  isRead: false,
  severity: 'info',
  type: '',
  ...extra,
});

describe('category badge lookup', () => {
  it.each([
    ['category wins over type', { category: 'system', type: 'finance' }, '系统'],
    ['whole type when no category', { type: 'ops' }, '运营'],
    ['type before the first dot', { type: 'finance.voucher_reviewed' }, '财务'],
    ['unknown category falls back to the type', { category: 'nope', type: 'buyer.x' }, '买家'],
    ['nothing known gives no badge', { category: 'nope', type: 'nope.finance' }, undefined],
    ['empty type gives no badge', { type: '' }, undefined],
  ])('%s', (_, fields, label) => {
    expect(badgeOf(fields)?.label).toBe(label);
  });
});

describe('count text', () => {
  it.each([
    [0, '0'],
    [99, '99'],
    [100, '99+'],
    [150, '99+'],
  ])('%i reads %s', (n, text) => expect(countText(n)).toBe(text));
});

describe('list at head', () => {
  it('drops the older copy of the same id and keeps the newest first', () => {
    const list = [record('1'), record('2'), record('3')];
    const next = withAtHead(list, record('2', { title: 'newer' }));
    expect(next.map((r) => r.id)).toEqual(['2', '1', '3']);
    expect(next[0].title).toBe('newer');
  });

  it('keeps at most the given number', () => {
    const list = Array.from({ length: 50 }, (_, i) => record(String(i)));
    const next = withAtHead(list, record('new'), 50);
    expect(next).toHaveLength(50);
    expect(next[0].id).toBe('new');
    expect(next.at(-1)!.id).toBe('48');
  });
});

describe('seen ids', () => {
  it('answers true only the first time and forgets the oldest past the limit', () => {
    const seen = new SeenIds(3);
    expect(['a', 'b', 'a', 'c'].map((id) => seen.add(id))).toEqual([true, true, false, true]);
    seen.add('d');
    expect(seen.has('a')).toBe(false);
    expect(['b', 'c', 'd'].every((id) => seen.has(id))).toBe(true);
    expect(seen.add('a')).toBe(true);
  });
});

describe('relative time', () => {
  const now = Date.parse('2026-03-10T12:00:00Z');
  it.each([
    [undefined, ''],
    ['not a time', ''],
    ['2026-03-10T11:59:30Z', '刚刚'],
    ['2026-03-10T11:15:00Z', '45 分钟前'],
    ['2026-03-10T09:00:00Z', '3 小时前'],
    ['2026-03-07T12:00:00Z', '3 天前'],
  ])('%s reads %s', (at, text) => expect(relativeTime(at, now)).toBe(text));
});

describe('where "go to" may lead', () => {
  it.each([
    ['in-app path opens as a tab', { link: '/accounting/vouchers' }, { kind: 'tab', path: '/accounting/vouchers' }],
    ['url used when link absent', { url: 'https://example.test/a?b=1' }, { kind: 'external', url: 'https://example.test/a?b=1' }],
    ['plain http is offered', { link: 'http://example.test/' }, { kind: 'external', url: 'http://example.test/' }],
    ['link preferred over url', { link: '/funds/receipt', url: 'https://x.test/' }, { kind: 'tab', path: '/funds/receipt' }],
    ['javascript: is refused', { link: 'javascript:alert(1)' }, null],
    ['javascript: with spaces and case is refused', { link: '  JavaScript:alert(1)' }, null],
    ['data: is refused', { url: 'data:text/html,<b>x</b>' }, null],
    ['file: is refused', { link: 'file:///etc/passwd' }, null],
    ['protocol-relative is refused', { link: '//evil.test/x' }, null],
    ['backslash path is refused', { link: '/\\evil.test' }, null],
    ['relative text is refused', { link: 'vouchers' }, null],
    ['a non-text link is ignored', { link: 42 }, null],
    ['no data', undefined, null],
  ])('%s', (_, data, expected) => {
    expect(goToOf({ data: data as Record<string, unknown> | undefined })).toEqual(expected);
  });
});

describe('detail rows', () => {
  it('shows every key but the address and the action mark', () => {
    expect(detailRows({ data: { link: '/x', count: 2, action: 'open', batch: 'mb1' } })).toEqual([
      ['count', '2'],
      ['batch', 'mb1'],
    ]);
    expect(detailRows({ data: { link: '/x', batch: 'mb1' } })).toHaveLength(1);
  });
});
