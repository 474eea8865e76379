import type { NotificationRecord } from './notificationApi';

export interface CategoryBadge {
  key: string;
  label: string;
  color: string;
  background: string;
  labelKey?: string;
}

const row = (key: string, label: string, color: string, background: string): CategoryBadge => ({ key, label, color, background });

export const CATEGORY_BADGES: CategoryBadge[] = [
  row('system', '系统', '#2563eb', '#EFF6FF'),
  row('health', '健康度', '#dc2626', '#FEF2F2'),
  row('ops', '运营', '#ea580c', '#FFF7ED'),
  row('buyer', '买家', '#0891b2', '#ECFEFF'),
  row('seller', '店铺', '#0f766e', '#F0FDFA'),
  row('finance', '财务', '#7c3aed', '#F5F3FF'),
  row('ads', '广告', '#db2777', '#FDF2F8'),
  row('cloud', '云主机', '#0284c7', '#F0F9FF'),
  row('integrations', '集成', '#4f46e5', '#EEF2FF'),
  row('corvane', 'AI', '#2563eb', '#EFF6FF'),
  row('intel', '选品', '#16a34a', '#F0FDF4'),
  row('supply', '供应链', '#ca8a04', '#FEFCE8'),
  row('sharing', '共享', '#0d9488', '#F0FDFA'),
  row('hris', '组织', '#9333ea', '#FAF5FF'),
  row('shield', '安全', '#dc2626', '#FEF2F2'),
  row('platform', '平台', '#475569', '#F8FAFC'),
  row('products', '商品', '#65a30d', '#F7FEE7'),
  row('order', '订单', '#0f766e', '#F0FDFA'),
  row('agent', 'AI', '#2563eb', '#EFF6FF'),
];

export const BELL_LIST_MAX = 50;
export const SEEN_IDS_MAX = 500;
export const BANNER_MS = 4_500;
export const POLL_MS = 30_000;

/** Category first, then the whole type, then the type's part before the first dot. */
export function badgeOf(record: Pick<NotificationRecord, 'category' | 'type'>, badges: CategoryBadge[] = CATEGORY_BADGES): CategoryBadge | undefined {
  const byKey = (key: string | undefined) => (key ? badges.find((b) => b.key === key) : undefined);
  const type = record.type ?? '';
  return byKey(record.category) ?? byKey(type) ?? byKey(type.split('.')[0]);
}

export function isAlert(record: Pick<NotificationRecord, 'severity'>): boolean {
  return record.severity === 'warning' || record.severity === 'critical';
}

export function countText(count: number): string {
  return count > 99 ? '99+' : String(count);
}

/** The record at the head, an older copy with the same id dropped, at most `max` kept. */
export function withAtHead(list: NotificationRecord[], record: NotificationRecord, max = Infinity): NotificationRecord[] {
  return [record, ...list.filter((r) => r.id !== record.id)].slice(0, max);
}

/** Ids already bannered, oldest forgotten first once the memory is full. */
export class SeenIds {
  private readonly ids = new Set<string>();
  constructor(private readonly max = SEEN_IDS_MAX) {}
  /** True the first time an id is offered. */
  add(id: string): boolean {
    if (this.ids.has(id)) return false;
    this.ids.add(id);
    if (this.ids.size > this.max) this.ids.delete(this.ids.values().next().value as string);
    return true;
  }
  has(id: string): boolean {
    return this.ids.has(id);
  }
}

export function relativeTime(createdAt: string | undefined, now = Date.now()): string {
  if (!createdAt) return '';
  const at = Date.parse(createdAt);
  if (Number.isNaN(at)) return '';
  const minutes = Math.floor((now - at) / 60_000);
  if (minutes < 1) return '刚刚';
  if (minutes < 60) return `${minutes} 分钟前`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours} 小时前`;
  return `${Math.floor(hours / 24)} 天前`;
}

export type GoTo = { kind: 'tab'; path: string } | { kind: 'external'; url: string };

/**
 * Where "前往处理" may lead. The address comes from whoever sent the notice, so only web addresses
 * and in-app paths are offered: a javascript: or file: address would run or open something the
 * user never chose.
 */
export function goToOf(record: Pick<NotificationRecord, 'data'>): GoTo | null {
  const data = record.data ?? {};
  const raw = typeof data.link === 'string' && data.link ? data.link : typeof data.url === 'string' ? data.url : '';
  const address = raw.trim();
  if (!address) return null;
  if (address.startsWith('/') && !address.startsWith('//') && !address.includes('\\')) return { kind: 'tab', path: address };
  try {
    const url = new URL(address);
    if (url.protocol === 'http:' || url.protocol === 'https:') return { kind: 'external', url: url.href };
  } catch {
    return null;
  }
  return null;
}

/** The data keys shown as detail rows: all but the address and the action mark. */
export function detailRows(record: Pick<NotificationRecord, 'data'>): Array<[string, string]> {
  return Object.entries(record.data ?? {})
    .filter(([key]) => key !== 'link' && key !== 'url' && key !== 'action')
    .map(([key, value]) => [key, typeof value === 'string' ? value : JSON.stringify(value)]);
}

export function dotColor(record: Pick<NotificationRecord, 'severity' | 'isRead'>): string {
  if (record.isRead) return 'transparent';
  if (record.severity === 'critical') return '#ef4444';
  if (record.severity === 'warning') return '#f59e0b';
  return 'var(--product-action)';
}
