import { financeServiceBase } from '@/core/api/apiBase';
import { getAccessToken, onTokensChanged } from '@/core/auth/tokenStore';
import { platformRequest } from '@/shell/platform/platformRequest';

export interface NotificationRecord {
  id: string;
  title: string;
  body: string;
  createdAt: string;
  isRead: boolean;
  severity: string;
  category?: string;
  type: string;
  data?: Record<string, unknown>;
}

export interface NotificationPage {
  data: NotificationRecord[];
  total: number;
  unread: number;
}

export interface ListOptions {
  category?: string;
  unread?: boolean;
  limit?: number;
}

export interface StreamHandlers {
  onNotification?: (record: NotificationRecord) => void;
  onUnread?: (count: number) => void;
}

/** Ids come from the service but still go into a path: one never reaches another route. */
const idPath = (id: string) => `/notifications/${encodeURIComponent(id)}`;

export async function list(options: ListOptions = {}): Promise<NotificationPage> {
  const query = new URLSearchParams();
  if (options.category) query.set('category', options.category);
  if (options.unread) query.set('unread', 'true');
  query.set('limit', String(options.limit ?? 20));
  const page = await platformRequest<Partial<NotificationPage>>(`/notifications?${query.toString()}`);
  return { data: page?.data ?? [], total: page?.total ?? 0, unread: page?.unread ?? 0 };
}

export async function unreadCount(): Promise<number> {
  const answer = await platformRequest<number | { count?: number }>('/notifications/unread-count');
  if (typeof answer === 'number') return answer;
  return answer?.count ?? 0;
}

// An empty JSON body, not none: the service waits for the body of a bodiless PATCH until its read
// times out, and then refuses the request.
export async function markRead(id: string): Promise<void> {
  await platformRequest(`${idPath(id)}/read`, { method: 'PATCH', body: {} });
}

export async function markAllRead(): Promise<void> {
  await platformRequest('/notifications/read-all', { method: 'POST', body: {} });
}

export async function remove(id: string): Promise<void> {
  await platformRequest(idPath(id), { method: 'DELETE' });
}

export async function clear(onlyRead = false): Promise<void> {
  await platformRequest(`/notifications/clear${onlyRead ? '?onlyRead=true' : ''}`, { method: 'DELETE' });
}

export function streamUrl(token: string | null): string {
  const url = `${financeServiceBase()}/api/v1/notifications/stream`;
  return token ? `${url}?access_token=${encodeURIComponent(token)}` : url;
}

// Every part of the page that listens (the bell, the open centre) shares one stream: each stream holds
// one of the service's worker threads for as long as it stays open.
const listeners = new Set<StreamHandlers>();
let closeSharedStream: (() => void) | null = null;

/** Listens to the live stream, opening it for the first listener and closing it after the last. */
export function subscribe(handlers: StreamHandlers): () => void {
  const listener = { ...handlers };
  listeners.add(listener);
  closeSharedStream ??= openStream({
    onNotification: (record) => listeners.forEach((each) => each.onNotification?.(record)),
    onUnread: (count) => listeners.forEach((each) => each.onUnread?.(count)),
  });
  return () => {
    if (!listeners.delete(listener) || listeners.size > 0) return;
    closeSharedStream?.();
    closeSharedStream = null;
  };
}

/**
 * Opens the live stream. The token rides in the address, so a renewed token means a new stream:
 * the old one would be refused at its next reconnect once the old token expired.
 */
function openStream(handlers: StreamHandlers): () => void {
  let source: EventSource | null = null;
  let closed = false;
  let openedWith: string | null = null;

  const open = () => {
    if (closed || typeof EventSource === 'undefined') return;
    openedWith = getAccessToken();
    try {
      source = new EventSource(streamUrl(openedWith), { withCredentials: true });
    } catch {
      source = null;
      return;
    }
    source.onmessage = (event: MessageEvent) => {
      let message: { kind?: string; payload?: unknown };
      try {
        message = JSON.parse(String(event.data));
      } catch {
        return;
      }
      if (message?.kind === 'notification' && message.payload && typeof message.payload === 'object') {
        handlers.onNotification?.(message.payload as NotificationRecord);
      } else if (message?.kind === 'unread') {
        const count = (message.payload as { count?: unknown } | undefined)?.count;
        handlers.onUnread?.(typeof count === 'number' ? count : 0);
      }
    };
  };

  // Deferred, so that unsubscribing at once (a re-render) never opens a connection at all.
  const timer = setTimeout(open, 0);
  const stopWatching = onTokensChanged((tokens) => {
    if (closed) return;
    const token = tokens?.accessToken ?? null;
    if (token === openedWith || source === null) return;
    source.close();
    source = null;
    if (token) open();
  });

  return () => {
    closed = true;
    clearTimeout(timer);
    stopWatching();
    source?.close();
    source = null;
  };
}
