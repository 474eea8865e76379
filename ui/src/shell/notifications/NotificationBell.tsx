import { Bell } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import * as api from './notificationApi';
import type { NotificationRecord } from './notificationApi';
import { NotificationCentre } from '@/pages/notifications/NotificationCentre';
import { NotificationRow } from './NotificationRow';
import { BANNER_MS, BELL_LIST_MAX, POLL_MS, SeenIds, countText, isAlert, withAtHead } from './notificationRules';

type Tab = 'messages' | 'alerts';

const bannerBorder = (severity: string) =>
  severity === 'critical' ? '#dc2626' : severity === 'warning' ? '#ea580c' : 'var(--product-action)';

/** The bell of the top bar: count, live banner, pop-over, and the centre it opens. */
export function NotificationBell() {
  const { t } = useTranslation('common');
  const [count, setCount] = useState(0);
  const [records, setRecords] = useState<NotificationRecord[]>([]);
  const [banner, setBanner] = useState<NotificationRecord | null>(null);
  const [open, setOpen] = useState(false);
  const [tab, setTab] = useState<Tab>('messages');
  const [centre, setCentre] = useState<{ selectedId: string | null } | null>(null);
  const seen = useRef(new SeenIds());
  const bannerTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const rootRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let alive = true;
    const poll = () =>
      api.unreadCount().then(
        (n) => alive && setCount(n),
        () => {},
      );
    void poll();
    const timer = setInterval(poll, POLL_MS);
    const unsubscribe = api.subscribe({
      onUnread: (n) => setCount(n),
      onNotification: (record) => {
        setRecords((list) => withAtHead(list, record, BELL_LIST_MAX));
        if (seen.current.add(record.id)) {
          setBanner(record);
          clearTimeout(bannerTimer.current);
          bannerTimer.current = setTimeout(() => setBanner(null), BANNER_MS);
        }
      },
    });
    return () => {
      alive = false;
      clearInterval(timer);
      clearTimeout(bannerTimer.current);
      unsubscribe();
    };
  }, []);

  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (rootRef.current && !rootRef.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open]);

  const openPopover = () => {
    setOpen((was) => !was);
    if (open) return;
    api.list({ limit: 20 }).then(
      (page) => {
        setRecords(page.data);
        setCount(page.unread);
      },
      () => {},
    );
  };

  const readOne = useCallback(async (record: NotificationRecord) => {
    if (record.isRead) return true;
    try {
      await api.markRead(record.id);
    } catch {
      return false;
    }
    setRecords((list) => list.map((r) => (r.id === record.id ? { ...r, isRead: true } : r)));
    setCount((n) => Math.max(0, n - 1));
    return true;
  }, []);

  const readAll = async () => {
    try {
      await api.markAllRead();
    } catch {
      return;
    }
    setRecords((list) => list.map((r) => ({ ...r, isRead: true })));
    setCount(0);
  };

  const openCentre = (selectedId: string | null) => {
    setOpen(false);
    setCentre({ selectedId });
  };

  const onBannerClick = (record: NotificationRecord) => {
    void readOne(record);
    setBanner(null);
    openCentre(record.id);
  };
  const onBannerKey = (event: KeyboardEvent, record: NotificationRecord) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    setBanner(null);
    openCentre(record.id);
  };

  const split = records.some(isAlert);
  const shown = split ? records.filter((r) => isAlert(r) === (tab === 'alerts')) : records;
  const label = t('notifications', { defaultValue: '消息' });

  return (
    <div ref={rootRef} className="relative">
      <button
        type="button"
        aria-label={label}
        title={label}
        onClick={openPopover}
        className="relative flex h-8 w-8 items-center justify-center rounded-md text-default-500 hover:bg-default-100"
      >
        <Bell size={18} />
        {count > 0 && (
          <span
            data-testid="notification-badge"
            className="absolute -right-1 -top-1 min-w-[18px] rounded-full bg-[#ef4444] px-1 text-center text-[10px] leading-[18px] text-white"
          >
            {countText(count)}
          </span>
        )}
      </button>

      {open && (
        <div
          role="dialog"
          aria-label={label}
          className="absolute right-0 top-10 z-50 flex w-[392px] flex-col rounded-lg border border-divider bg-content1 shadow-lg"
        >
          <div className="flex items-center gap-2 border-b border-divider px-3 py-2">
            <Bell size={16} />
            <span className="text-sm font-semibold">{label}</span>
            {count > 0 && (
              <span data-testid="popover-count" className="rounded-full bg-[#ef4444] px-1.5 text-[11px] text-white">
                {countText(count)}
              </span>
            )}
            <button type="button" className="ml-auto text-xs text-(--product-action)" onClick={() => void readAll()}>
              {t('markAllRead', { defaultValue: '全部已读' })}
            </button>
          </div>
          {split && (
            <div role="tablist" className="flex gap-3 border-b border-divider px-3 text-xs">
              {(['messages', 'alerts'] as const).map((key) => (
                <button
                  key={key}
                  type="button"
                  role="tab"
                  aria-selected={tab === key}
                  className={`py-1.5 ${tab === key ? 'border-b-2 border-(--product-action) font-medium' : ''}`}
                  onClick={() => setTab(key)}
                >
                  {key === 'messages' ? t('msgTab', { defaultValue: '消息' }) : t('alertTab', { defaultValue: '预警' })}
                </button>
              ))}
            </div>
          )}
          <ul className="max-h-[392px] overflow-y-auto">
            {shown.length === 0 && <li className="p-6 text-center text-sm text-default-500">{t('noNotifications', { defaultValue: '暂无消息' })}</li>}
            {shown.map((record) => (
              <NotificationRow
                key={record.id}
                record={record}
                bodyLines={2}
                onSelect={() => {
                  void readOne(record);
                  openCentre(record.id);
                }}
              />
            ))}
          </ul>
          <button type="button" className="border-t border-divider py-2 text-xs text-(--product-action)" onClick={() => openCentre(null)}>
            {t('viewAll', { defaultValue: '查看全部 →' })}
          </button>
        </div>
      )}

      {banner && (
        <div
          role="alert"
          tabIndex={0}
          data-testid="notification-banner"
          onClick={() => onBannerClick(banner)}
          onKeyDown={(event) => onBannerKey(event, banner)}
          className="fixed right-4 top-14 z-[60] w-[320px] cursor-pointer rounded-md bg-content1 p-3 shadow-lg"
          style={{ borderLeft: `3px solid ${bannerBorder(banner.severity)}` }}
        >
          <div className="text-sm font-semibold">{banner.title}</div>
          <div className="mt-1 line-clamp-2 text-xs text-default-600">{banner.body}</div>
        </div>
      )}

      {centre && (
        <NotificationCentre
          initialSelectedId={centre.selectedId}
          onClose={() => setCentre(null)}
          onUnreadChange={setCount}
        />
      )}
    </div>
  );
}
