import { financeServiceBase } from '@/core/api/apiBase';
import { getAccessToken, getOrgId } from '@/core/auth/tokenStore';

export interface PlatformRequestOptions {
  method?: string;
  /** A JSON value, or multipart form data sent as it is. */
  body?: unknown;
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

/** A platform call that did not answer 2xx; the message names the status and the path. */
export class PlatformRequestError extends Error {
  readonly status: number;
  readonly responseBody: unknown;
  constructor(message: string, status: number, responseBody: unknown) {
    super(message);
    this.name = 'PlatformRequestError';
    this.status = status;
    this.responseBody = responseBody;
  }
}

export function platformUrl(path: string): string {
  if (path.startsWith('http')) return path;
  const base = financeServiceBase().replace(/\/+$/, '').replace(/\/api\/v1$/, '');
  return `${base}/api/v1${path.startsWith('/') ? path : `/${path}`}`;
}

/** How the shell's identity calls, the notifications and the upgrade prompt reach the platform endpoints. */
export async function platformRequest<T = unknown>(path: string, options: PlatformRequestOptions = {}): Promise<T | undefined> {
  const headers: Record<string, string> = { ...options.headers };
  const token = getAccessToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  const orgId = getOrgId();
  if (orgId) headers['X-Enterprise-Id'] = orgId;
  const isForm = typeof FormData !== 'undefined' && options.body instanceof FormData;
  const hasContentType = Object.keys(headers).some((name) => name.toLowerCase() === 'content-type');
  if (options.body !== undefined && !isForm && !hasContentType) headers['Content-Type'] = 'application/json';

  const response = await fetch(platformUrl(path), {
    method: options.method ?? (options.body !== undefined ? 'POST' : 'GET'),
    headers,
    body: options.body === undefined ? undefined : isForm ? (options.body as FormData) : JSON.stringify(options.body),
    credentials: 'include',
    signal: options.signal,
  });
  if (!response.ok) {
    const text = await response.text().catch(() => '');
    let parsed: unknown;
    try {
      parsed = text ? JSON.parse(text) : undefined;
    } catch {
      parsed = undefined;
    }
    throw new PlatformRequestError(`API ${response.status} ${path}: ${text || response.statusText}`, response.status, parsed);
  }
  if (response.status === 204) return undefined;
  const text = await response.text();
  return text ? (JSON.parse(text) as T) : undefined;
}
