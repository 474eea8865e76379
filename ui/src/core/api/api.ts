import { getAccessToken, getOrgId } from '@/core/auth/tokenStore';
import { commonText, requestLanguage } from '@/core/i18n/i18n';
import { apiBase } from './apiBase';
import { FinanceApiError } from './FinanceApiError';
import { saveFile } from './saveFile';

export type QueryValue = string | number | boolean | null | undefined;
export type Query = Record<string, QueryValue>;

export interface RequestOptions {
  method?: 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';
  query?: Query;
  /** A JSON value, or multipart form data sent as it is. */
  body?: unknown;
  /** Answer with the file itself instead of JSON. */
  binary?: boolean;
  /** Answer with the response itself, for a call whose headers say what its body is (an error workbook). */
  raw?: boolean;
  signal?: AbortSignal;
  /** For a multipart body: called as the body goes out, so a large upload can show its progress. */
  onUploadProgress?: (sent: number, total: number) => void;
}


/** The address of a service path: base address, "/api/v1/", the path, and the present query entries. */
export function serviceUrl(path: string, query?: Query): string {
  let url = `${apiBase()}/${path.replace(/^\//, '')}`;
  if (query) {
    const params = new URLSearchParams();
    for (const [key, value] of Object.entries(query)) {
      if (value !== undefined && value !== null) params.append(key, String(value));
    }
    const text = params.toString();
    if (text) url += `?${text}`;
  }
  return url;
}

/** The credentials of the current session, as every service call sends them. */
export function authHeaders(): Record<string, string> {
  const headers: Record<string, string> = {};
  const token = getAccessToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  const orgId = getOrgId();
  if (orgId) headers['X-Enterprise-Id'] = orgId;
  return headers;
}

/** What every service call sends besides its body: the language its messages should be in, and the credentials. */
function serviceHeaders(): Record<string, string> {
  return { 'Accept-Language': requestLanguage(), ...authHeaders() };
}

/** The text a failed answer should show: the service's message or error, its plain text, else the status. */
export async function failureOf(response: Response): Promise<FinanceApiError> {
  let text = '';
  try {
    text = await response.text();
  } catch {
    // unreadable: as if empty
  }
  let body: unknown = text || null;
  if (text) {
    try {
      body = JSON.parse(text);
    } catch {
      // keep the text
    }
  }
  return new FinanceApiError(messageOf(body) || commonText('request.failed', '请求失败（HTTP {{status}}）', { status: response.status }), response.status, body);
}

/**
 * The body a request goes with when the caller gives none. A browser sends no length with a bodyless
 * PATCH or DELETE, and the service then waits for a body until its read timeout (and refuses the
 * call); an empty body is sent with a length of 0.
 */
const emptyBodyFor = (method: string): string | undefined => (method === 'GET' || method === 'HEAD' ? undefined : '');

function messageOf(body: unknown): string {
  if (typeof body === 'object' && body !== null && !Array.isArray(body)) {
    const { message, error } = body as { message?: unknown; error?: unknown };
    if (Array.isArray(message)) return message.map(String).join(commonText('text.clauseSeparator', '；'));
    if (typeof message === 'string' && message) return message;
    if (typeof error === 'string' && error) return error;
    return '';
  }
  return typeof body === 'string' ? body : '';
}

/**
 * A multipart body sent with XMLHttpRequest, the one browser call that reports upload progress; the
 * answer comes back as a Response, so it is read exactly like a fetched one. A redirected answer is
 * refused as fetch's redirect: 'error' would refuse it.
 */
function sendWithProgress(
  url: string,
  method: string,
  headers: Record<string, string>,
  body: FormData,
  signal: AbortSignal | undefined,
  onProgress: (sent: number, total: number) => void,
): Promise<Response> {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    const aborted = () => reject(signal?.reason ?? new DOMException('The request was cancelled', 'AbortError'));
    if (signal?.aborted) return aborted();
    xhr.open(method, url);
    xhr.withCredentials = true;
    xhr.responseType = 'arraybuffer';
    for (const [name, value] of Object.entries(headers)) xhr.setRequestHeader(name, value);
    xhr.upload.onprogress = (e) => {
      if (e.lengthComputable) onProgress(e.loaded, e.total);
    };
    xhr.onload = () => {
      if (xhr.responseURL && xhr.responseURL !== url) {
        reject(new TypeError('The service answered with a redirect'));
        return;
      }
      const answerHeaders = new Headers();
      for (const line of xhr.getAllResponseHeaders().trim().split(/[\r\n]+/)) {
        const at = line.indexOf(':');
        if (at > 0) answerHeaders.append(line.slice(0, at).trim(), line.slice(at + 1).trim());
      }
      resolve(new Response(xhr.status === 204 ? null : (xhr.response as ArrayBuffer), { status: xhr.status, headers: answerHeaders }));
    };
    xhr.onerror = () => reject(new TypeError('Failed to send the request'));
    xhr.onabort = aborted;
    signal?.addEventListener('abort', () => xhr.abort(), { once: true });
    xhr.send(body);
  });
}

function request(path: string, options: RequestOptions & { binary: true }): Promise<Blob>;
function request(path: string, options: RequestOptions & { raw: true }): Promise<Response>;
function request<T = unknown>(path: string, options?: RequestOptions): Promise<T>;
/**
 * Every call to the service: any method, JSON or multipart body, cancellable, and refusing redirects
 * (a redirect would carry the credentials to wherever it points).
 */
async function request<T>(path: string, options: RequestOptions = {}): Promise<T | Blob | Response | undefined> {
  const { method = 'GET', query, body, binary = false, raw = false, signal, onUploadProgress } = options;
  const isForm = typeof FormData !== 'undefined' && body instanceof FormData;
  const headers: Record<string, string> = {
    Accept: binary ? 'application/octet-stream' : 'application/json',
    ...(body !== undefined && !isForm ? { 'Content-Type': 'application/json' } : {}),
    ...serviceHeaders(),
  };
  const url = serviceUrl(path, query);
  const response =
    isForm && onUploadProgress
      ? await sendWithProgress(url, method, headers, body as FormData, signal, onUploadProgress)
      : await fetch(url, {
          method,
          headers,
          body: body === undefined ? emptyBodyFor(method) : isForm ? (body as FormData) : JSON.stringify(body),
          credentials: 'include',
          redirect: 'error',
          signal,
        });
  if (response.status === 401) throw new FinanceApiError(commonText('request.sessionExpired', '登录已过期，请重新登录'), 401, null);
  if (response.status === 403) throw new FinanceApiError(commonText('request.forbidden', '当前账号没有此数据的操作权限'), 403, null);
  if (!response.ok) throw await failureOf(response);
  if (raw) return response;
  if (binary) {
    // A file was asked for; JSON in its place is the service saying why there is none.
    if ((response.headers.get('Content-Type') ?? '').includes('application/json')) {
      const refusal = await failureOf(response);
      const said = typeof refusal.body === 'object' ? messageOf(refusal.body) : '';
      throw new FinanceApiError(said || commonText('request.noFile', '下载未返回文件，请稍后重试'), response.status, refusal.body);
    }
    return response.blob();
  }
  if (response.status === 204) return undefined;
  const text = await response.text();
  return text ? (JSON.parse(text) as T) : undefined;
}

/** Saves a file the service exported (asked for with a POST of `body`) under `fileName`. */
async function download(path: string, body: unknown = {}, fileName: string, signal?: AbortSignal): Promise<void> {
  saveFile(await request(path, { method: 'POST', body, binary: true, signal }), fileName);
}

/** The finance service client: every page's one way to the service, all through `request`. */
export const api = {
  get: <T = unknown>(path: string, query?: Query, signal?: AbortSignal) => request<T | undefined>(path, { query, signal }),
  post: <T = unknown>(path: string, body: unknown = {}, signal?: AbortSignal) => request<T | undefined>(path, { method: 'POST', body, signal }),
  put: <T = unknown>(path: string, body: unknown = {}, signal?: AbortSignal) => request<T | undefined>(path, { method: 'PUT', body, signal }),
  delete: <T = unknown>(path: string, query?: Query, signal?: AbortSignal) => request<T | undefined>(path, { method: 'DELETE', query, signal }),
  download,
  request,
};
