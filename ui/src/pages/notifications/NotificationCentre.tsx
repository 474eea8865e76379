import { Inbox, X } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { openExternal } from '@/core/host';
import * as api from '@/shell/notifications/notificationApi';
import type { NotificationRecord } from '@/shell/notifications/notificationApi';
import { CategoryBadgeView } from '@/shell/notifications/CategoryBadgeView';
import { NotificationRow } from '@/shell/notifications/NotificationRow';
import { badgeOf, detailRows, dotColor, goToOf, isAlert, withAtHead } from '@/shell/notifications/notificationRules';
import { useTabs } from '@/shell/tabs/useTabs';

type Filter = 'all' | 'unread' | 'alerts';

interface Props {
  initialSelectedId: string | null;
  onClose: () => void;
  /** The unread number after a change here, for the bell. */
  onUnreadChange?: (count: number) => void;
}

/**
 * The full list over a dimmed window. Every change to the list waits for the service's yes: a
 * list emptied before a failed clear would come back at the next opening and look like a ghost.
 */
export function NotificationCentre({ initialSelectedId, onClose, onUnreadChange }: Props) {
  const { t } = useTranslation('common');
  const tabs = useTabs();
  const [records, setRecords] = useState<NotificationRecord[] | null>(null);
  const [selectedId, setSelectedId] = useState<string | null>(initialSelectedId);
  const [filter, setFilter] = useState<Filter>('all');

  useEffect(() => {
    let alive = true;
    api.list({ limit: 100 }).then(
      (page) => alive && setRecords(page.data),
      () => alive && setRecords([]),
    );
    const unsubscribe = api.subscribe({
      onNotification: (record) => setRecords((list) => withAtHead(list ?? [], record)),
    });
    return () => {
      alive = false;
      unsubscribe();
    };
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const list = records ?? [];
  const unread = list.filter((r) => !r.isRead).length;
  const shown = useMemo(
    () => list.filter((r) => filter === 'all' || (filter === 'unread' ? !r.isRead : isAlert(r))),
    [list, filter],
  );
  const selected = list.find((r) => r.id === selectedId) ?? null;

  const update = (next: NotificationRecord[]) => {
    setRecords(next);
    onUnreadChange?.(next.filter((r) => !r.isRead).length);
  };

  const select = async (record: NotificationRecord) => {
    setSelectedId(record.id);
    if (record.isRead) return;
    try {
      await api.markRead(record.id);
    } catch {
      return;
    }
    setRecords((current) => {
      const next = (current ?? []).map((r) => (r.id === record.id ? { ...r, isRead: true } : r));
      onUnreadChange?.(next.filter((r) => !r.isRead).length);
      return next;
    });
  };

  const readAll = async () => {
    try {
      await api.markAllRead();
    } catch {
      return;
    }
    update(list.map((r) => ({ ...r, isRead: true })));
  };

  const clearAll = async () => {
    try {
      await api.clear(false);
    } catch {
      return;
    }
    update([]);
    setSelectedId(null);
  };

  const removeOne = async (record: NotificationRecord) => {
    try {
      await api.remove(record.id);
    } catch {
      return;
    }
    update(list.filter((r) => r.id !== record.id));
    if (selectedId === record.id) setSelectedId(null);
  };

  const goTo = selected ? goToOf(selected) : null;
  const follow = () => {
    if (!goTo) return;
    if (goTo.kind === 'tab') {
      tabs?.openTab(goTo.path);
      onClose();
    } else {
      void openExternal(goTo.url).catch(() => {});
    }
  };

  const pills: Array<[Filter, string, number]> = [
    ['all', t('all', { defaultValue: '全部' }), list.length],
    ['unread', t('unread', { defaultValue: '未读' }), unread],
    ['alerts', t('alertTab', { defaultValue: '预警' }), list.filter(isAlert).length],
  ];
  const badge = selected ? badgeOf(selected) : undefined;

  return (
    <div className="fixed inset-0 z-[70] flex items-center justify-center bg-black/40 backdrop-blur-sm" onClick={onClose}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label={t('notifications', { defaultValue: '消息中心' })}
        className="flex flex-col overflow-hidden rounded-xl bg-content1 text-foreground shadow-2xl"
        style={{ width: 'min(920px, 94vw)', height: 'min(640px, 88vh)' }}
        onClick={(event) => event.stopPropagation()}
      >
        <div className="flex items-start gap-3 border-b border-divider px-5 py-3">
          <div>
            <h2 className="text-base font-semibold">{t('notifications', { defaultValue: '消息中心' })}</h2>
            <div className="text-xs text-default-500" data-testid="centre-unread">
              {unread > 0 ? `${unread} ${t('unread', { defaultValue: '未读' })}` : t('allCaughtUp', { defaultValue: '已全部读完' })}
            </div>
          </div>
          <div className="ml-auto flex items-center gap-2">
            <button type="button" disabled={unread === 0} className="rounded border border-divider px-2 py-1 text-xs disabled:opacity-50" onClick={() => void readAll()}>
              {t('markAllRead', { defaultValue: '全部已读' })}
            </button>
            <button
              type="button"
              disabled={list.length === 0}
              className="rounded border border-[#dc2626] px-2 py-1 text-xs text-[#dc2626] disabled:opacity-50"
              onClick={() => void clearAll()}
            >
              {t('clearAll', { defaultValue: '清空' })}
            </button>
            <button type="button" aria-label={t('close', { defaultValue: '关闭' })} className="p-1 text-default-500" onClick={onClose}>
              <X size={16} />
            </button>
          </div>
        </div>
        <div className="flex gap-2 px-5 py-2">
          {pills.map(([key, text, n]) => (
            <button
              key={key}
              type="button"
              aria-pressed={filter === key}
              className={`rounded-full px-3 py-0.5 text-xs ${filter === key ? 'bg-(--product-action) text-white' : 'bg-default-100'}`}
              onClick={() => setFilter(key)}
            >
              {text} {n}
            </button>
          ))}
        </div>
        <div className="flex min-h-0 flex-1 border-t border-divider">
          <ul className="overflow-y-auto" style={{ width: selected ? '46%' : '100%' }}>
            {records === null && <li className="p-6 text-center text-sm text-default-500">{t('loading', { defaultValue: '加载中…' })}</li>}
            {records !== null && shown.length === 0 && (
              <li className="flex flex-col items-center gap-2 p-10 text-sm text-default-500">
                <Inbox size={28} />
                {t('noNotifications', { defaultValue: '暂无消息' })}
              </li>
            )}
            {shown.map((record) => (
              <NotificationRow
                key={record.id}
                record={record}
                bodyLines={1}
                selected={record.id === selectedId}
                onSelect={() => void select(record)}
                onDelete={() => void removeOne(record)}
                deleteLabel={t('delete', { defaultValue: '删除' })}
              />
            ))}
          </ul>
          {selected && (
            <section data-testid="notification-detail" className="flex min-w-0 flex-1 flex-col border-l border-divider">
              <div className="flex-1 overflow-y-auto p-5">
                <div className="flex items-center gap-2 text-xs text-default-500">
                  <span className="h-2 w-2 rounded-full" style={{ background: dotColor({ ...selected, isRead: false }) }} />
                  {badge && <CategoryBadgeView badge={badge} />}
                  <span>{formatFull(selected.createdAt)}</span>
                </div>
                <h3 className="mt-2 text-base font-semibold">{selected.title}</h3>
                <p className="mt-2 whitespace-pre-wrap text-sm">{selected.body}</p>
                {detailRows(selected).length > 0 && (
                  <table className="mt-4 w-full text-xs">
                    <tbody>
                      {detailRows(selected).map(([key, value]) => (
                        <tr key={key} data-testid="detail-row" className="border-t border-divider">
                          <td className="w-[120px] py-1 text-default-500">{key}</td>
                          <td className="py-1 font-mono break-all">{value}</td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                )}
              </div>
              <div className="flex items-center gap-2 border-t border-divider px-5 py-2">
                {goTo && (
                  <a
                    href={goTo.kind === 'external' ? goTo.url : goTo.path}
                    className="text-xs text-(--product-action)"
                    onClick={(event) => {
                      event.preventDefault();
                      follow();
                    }}
                  >
                    {t('goTo', { defaultValue: '前往处理' })}
                  </a>
                )}
                <button type="button" className="ml-auto text-xs text-[#dc2626]" onClick={() => void removeOne(selected)}>
                  {t('delete', { defaultValue: '删除' })}
                </button>
                <button type="button" className="text-xs" onClick={() => setSelectedId(null)}>
                  {t('close', { defaultValue: '关闭' })}
                </button>
              </div>
            </section>
          )}
        </div>
      </div>
    </div>
  );
}

function formatFull(createdAt: string): string {
  const at = Date.parse(createdAt);
  return Number.isNaN(at) ? '' : new Date(at).toLocaleString();
}
