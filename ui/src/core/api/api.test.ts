import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, text, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { initI18n, setLanguage } from '@/core/i18n/i18n';
import { LANGUAGE_STORAGE_KEY } from '@/core/i18n/languages';
import { api, serviceUrl } from './api';
import { FinanceApiError } from './FinanceApiError';

const BASE = 'http://127.0.0.1:8787/api/v1';
let net: FakeFetch;

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  net = installFakeFetch();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('address', () => {
  it.each([
    { path: 'finance/accounting/periods/list', query: undefined, url: `${BASE}/finance/accounting/periods/list` },
    { path: '/users/me', query: undefined, url: `${BASE}/users/me` },
    { path: 'x', query: { a: null, b: 0, c: false, d: 'x y' }, url: `${BASE}/x?b=0&c=false&d=x+y` },
    { path: 'x', query: { a: null, b: undefined }, url: `${BASE}/x` },
    { path: 'x', query: { name: '现金&银行', page: 2 }, url: `${BASE}/x?name=%E7%8E%B0%E9%87%91%26%E9%93%B6%E8%A1%8C&page=2` },
  ])('$path with $query', ({ path, query, url }) => {
    expect(serviceUrl(path, query)).toBe(url);
  });
});

describe('failed answers', () => {
  it.each([
    { name: 'message array', answer: () => json({ message: ['A', 'B'] }, 400), message: 'A；B' },
    { name: 'message text', answer: () => json({ message: '期间已结账', error: 'x' }, 409), message: '期间已结账' },
    { name: 'error text when message is empty', answer: () => json({ message: '', error: 'Bad Request' }, 400), message: 'Bad Request' },
    { name: 'plain text body', answer: () => text('upstream timed out', 504), message: 'upstream timed out' },
    { name: 'empty body', answer: () => text('', 502), message: '请求失败（HTTP 502）' },
    { name: 'object without a message', answer: () => json({ code: 7 }, 500), message: '请求失败（HTTP 500）' },
    // The helpers are the general request too: a 401 is the end of the session, whatever the service words it.
    { name: '401 from a helper', answer: () => json({ message: '会话已过期' }, 401), message: '登录已过期，请重新登录' },
  ])('$name', async ({ answer, message }) => {
    const response = answer();
    net.on('GET', 'x', response);
    const failure = await api.get('x').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(FinanceApiError);
    expect(failure).toMatchObject({ name: 'FinanceApiError', message, status: response.status });
  });

  it('keeps the parsed body for the caller', async () => {
    net.on('POST', 'x', json({ message: 'bad', fields: ['amount'] }, 422));
    await expect(api.post('x', { a: 1 })).rejects.toMatchObject({ body: { message: 'bad', fields: ['amount'] } });
  });

  it('lets a network failure through as the platform error', async () => {
    await expect(api.get('nowhere')).rejects.toBeInstanceOf(TypeError);
  });
});

describe('successful answers', () => {
  it('gives no value for 204 without reading the body, and for an empty 200', async () => {
    const noContent = new Response(null, { status: 204 });
    const read = vi.spyOn(noContent, 'text');
    net.on('DELETE', 'x', () => noContent);
    net.on('PUT', 'y', text('', 200));
    await expect(api.delete('x', { id: 3 })).resolves.toBeUndefined();
    await expect(api.put('y')).resolves.toBeUndefined();
    expect(read).not.toHaveBeenCalled();
  });

  it('fails on a body that is not JSON', async () => {
    net.on('GET', 'x', text('<html>', 200));
    await expect(api.get('x')).rejects.toBeInstanceOf(SyntaxError);
  });

  it.each([
    { name: 'get', call: (signal: AbortSignal) => api.get('x', undefined, signal), method: 'GET' },
    { name: 'post', call: (signal: AbortSignal) => api.post('x', {}, signal), method: 'POST' },
    { name: 'put', call: (signal: AbortSignal) => api.put('x', {}, signal), method: 'PUT' },
    { name: 'delete', call: (signal: AbortSignal) => api.delete('x', undefined, signal), method: 'DELETE' },
  ])('$name passes the cancellation signal and refuses redirects', async ({ call, method }) => {
    net.on(method, 'x', json({}));
    const signal = new AbortController().signal;
    await call(signal);
    expect(net.calls[0].init).toMatchObject({ signal, redirect: 'error' });
  });

  it('sends JSON bodies, defaulting to an empty object', async () => {
    net.on('POST', 'x', json({ ok: 1 }));
    await expect(api.post('x')).resolves.toEqual({ ok: 1 });
    expect(net.calls[0].init.body).toBe('{}');
    expect(net.calls[0].headers['content-type']).toBe('application/json');
    expect(net.calls[0].init.credentials).toBe('include');
  });
});

describe('credentials', () => {
  it.each([
    { expiredSecondsAgo: 10, sent: true },
    { expiredSecondsAgo: 40, sent: false },
  ])('tokens that expired $expiredSecondsAgo s ago are sent: $sent', async ({ expiredSecondsAgo, sent }) => {
    const tokens = fakeTokens({ expiresAt: Date.now() - expiredSecondsAgo * 1000, orgId: '42' });
    storeTokens(tokens, undefined, false);
    net.on('GET', 'x', json({}));
    await api.get('x');
    const { headers } = net.calls[0];
    expect(headers.authorization).toBe(sent ? `Bearer ${tokens.accessToken}` : undefined);
    expect(headers['x-enterprise-id']).toBe(sent ? '42' : undefined);
    expect(headers.accept).toBe('application/json');
  });
});

describe('export download', () => {
  it.each([
    { answer: () => json({ message: '无数据' }), message: '无数据' },
    { answer: () => json({ code: 1 }), message: '下载未返回文件，请稍后重试' },
    { answer: () => text('not json', 200, { 'Content-Type': 'application/json;charset=utf-8' }), message: '下载未返回文件，请稍后重试' },
  ])('a JSON answer fails with $message', async ({ answer, message }) => {
    net.on('POST', 'finance/export', answer());
    await expect(api.download('finance/export', {}, 'a.xlsx')).rejects.toMatchObject({ name: 'FinanceApiError', message, status: 200 });
  });

  it('saves the file under the given name and releases its address later', async () => {
    vi.useFakeTimers();
    const created = vi.fn(() => 'blob:tovrel/1');
    const revoked = vi.fn();
    // jsdom has no object addresses; these two stand in for the browser's.
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: revoked });
    const clicked: HTMLAnchorElement[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    net.on('POST', 'finance/export', text('PK\u0003\u0004', 200, { 'Content-Type': 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' }));

    await api.download('finance/export', { month: '2026-01' }, '凭证_1700000000000.xlsx');

    expect(click).toHaveBeenCalledOnce();
    expect(clicked[0]).toMatchObject({ download: '凭证_1700000000000.xlsx', rel: 'noopener' });
    expect(clicked[0].isConnected).toBe(false);
    expect(net.calls[0].body).toEqual({ month: '2026-01' });
    expect(net.calls[0].init.redirect).toBe('error');
    expect(revoked).not.toHaveBeenCalled();
    vi.advanceTimersByTime(10_000);
    expect(revoked).toHaveBeenCalledWith('blob:tovrel/1');
  });
});

describe('general request', () => {
  it.each([
    { status: 401, message: '登录已过期，请重新登录' },
    { status: 403, message: '当前账号没有此数据的操作权限' },
  ])('$status fails with its fixed message and no body', async ({ status, message }) => {
    net.on('GET', 'x', json({ message: 'service text' }, status));
    await expect(api.request('x')).rejects.toMatchObject({ message, status, body: null });
  });

  it('fails other statuses with the extracted message', async () => {
    net.on('GET', 'x', json({ message: ['A', 'B'] }, 400));
    await expect(api.request('x')).rejects.toMatchObject({ message: 'A；B', status: 400 });
  });

  it('in binary mode refuses a JSON answer with its message and returns a file', async () => {
    net.on('GET', 'json', json({ message: 'x' }));
    net.on('GET', 'file', text('%PDF', 200, { 'Content-Type': 'application/pdf' }));
    await expect(api.request('json', { binary: true })).rejects.toMatchObject({ message: 'x', body: { message: 'x' } });
    const file = await api.request('file', { binary: true });
    expect(await file.text()).toBe('%PDF');
    expect(net.calls[1].headers.accept).toBe('application/octet-stream');
  });

  it('sends form data unchanged, refuses redirects and passes the cancellation signal', async () => {
    const form = new FormData();
    form.append('file', new Blob(['a,b']), 'rows.csv');
    const controller = new AbortController();
    net.on('POST', 'finance/migration/upload', json({ batchId: 9 }));
    await expect(api.request('finance/migration/upload', { method: 'POST', body: form, query: { kind: 'voucher' }, signal: controller.signal })).resolves.toEqual({ batchId: 9 });
    const { init, headers, url } = net.calls[0];
    expect(init.body).toBe(form);
    expect(headers['content-type']).toBeUndefined();
    expect(init.redirect).toBe('error');
    expect(init.signal).toBe(controller.signal);
    expect(url).toBe(`${BASE}/finance/migration/upload?kind=voucher`);
  });

  it('sends a call that changes something without a body as an empty one, so it carries a length', async () => {
    for (const method of ['PATCH', 'DELETE'] as const) net.on(method, 'x', json({}));
    net.on('GET', 'y', json([]));
    await api.request('x', { method: 'PATCH' });
    await api.request('x', { method: 'DELETE' });
    await api.delete('x');
    await api.request('y');
    expect(net.calls.map((c) => [c.init.method, c.init.body])).toEqual([
      ['PATCH', ''],
      ['DELETE', ''],
      ['DELETE', ''],
      ['GET', undefined],
    ]);
  });

  it('sets the JSON content type only when a body is given', async () => {
    net.on('PUT', 'x', json({}));
    net.on('GET', 'y', json([]));
    await api.request('x', { method: 'PUT', body: { a: 1 } });
    await api.request('y');
    expect(net.calls.map((c) => c.headers['content-type'])).toEqual(['application/json', undefined]);
  });
});

// Last in the file: it starts the interface's translator, which then stays for the file's other tests.
describe('language of the answers', () => {
  const everyWay = async () => {
    net.on('GET', 'x', json({}));
    net.on('POST', 'export', text('PK', 200, { 'Content-Type': 'application/octet-stream' }));
    Object.assign(URL, { createObjectURL: () => 'blob:x', revokeObjectURL: () => {} });
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    await api.get('x');
    await api.request('x');
    await api.download('export', {}, 'a.xlsx');
    return net.calls.map((call) => call.headers['accept-language']);
  };

  it('asks before start-up for the language the interface will start in', async () => {
    expect(await everyWay()).toEqual(['zh-CN', 'zh-CN', 'zh-CN']);
    localStorage.setItem(LANGUAGE_STORAGE_KEY, 'en-US');
    net.calls.length = 0;
    expect(await everyWay()).toEqual(['en-US', 'en-US', 'en-US']);
  });

  it('follows a language switch of the running interface, its own refusals too', async () => {
    // The shipped resource files, read from the folder instead of over HTTP.
    const shipped = (url: string) => readFileSync(resolve(__dirname, '../../..', `.${url}`), 'utf8');
    const i18n = await initI18n({ language: 'en-US', backend: { request: (_o, url, _p, callback) => callback(null, { status: 200, data: shipped(url) }) } });
    expect(await everyWay()).toEqual(['en-US', 'en-US', 'en-US']);
    net.on('GET', 'expired', json({}, 401));
    await expect(api.request('expired')).rejects.toMatchObject({ message: 'Your sign-in has expired; please sign in again' });
    // Several messages are joined with the interface's own punctuation, never a Chinese "；" in English.
    net.on('GET', 'several', json({ message: ['A', 'B'] }, 400));
    await expect(api.request('several')).rejects.toMatchObject({ message: 'A; B' });

    await setLanguage('zh-CN', i18n);
    net.calls.length = 0;
    expect(await everyWay()).toEqual(['zh-CN', 'zh-CN', 'zh-CN']);
    await expect(api.request('expired')).rejects.toMatchObject({ message: '登录已过期，请重新登录' });
  });
});

describe('uploads with progress', () => {
  /** Just enough of XMLHttpRequest to play one exchange: the upload's progress, then the answer. */
  class FakeXhr {
    static last: FakeXhr;
    static answer = { status: 200, body: '{}', headers: 'content-type: application/json', url: '' };
    upload: { onprogress?: (e: { lengthComputable: boolean; loaded: number; total: number }) => void } = {};
    onload?: () => void;
    onerror?: () => void;
    onabort?: () => void;
    withCredentials = false;
    responseType = '';
    status = 0;
    response: ArrayBuffer | null = null;
    responseURL = '';
    url = '';
    headers: Record<string, string> = {};
    sent?: FormData;
    constructor() {
      FakeXhr.last = this;
    }
    open(_method: string, url: string) {
      this.url = url;
    }
    setRequestHeader(name: string, value: string) {
      this.headers[name] = value;
    }
    getAllResponseHeaders() {
      return FakeXhr.answer.headers;
    }
    send(body: FormData) {
      this.sent = body;
    }
    abort() {
      this.onabort?.();
    }
    finish() {
      this.upload.onprogress?.({ lengthComputable: true, loaded: 50, total: 200 });
      this.upload.onprogress?.({ lengthComputable: true, loaded: 200, total: 200 });
      this.status = FakeXhr.answer.status;
      this.response = new TextEncoder().encode(FakeXhr.answer.body).buffer as ArrayBuffer;
      this.responseURL = FakeXhr.answer.url || this.url;
      this.onload?.();
    }
  }

  beforeEach(() => {
    vi.stubGlobal('XMLHttpRequest', FakeXhr);
    FakeXhr.answer = { status: 200, body: '{"id":"mb1"}', headers: 'content-type: application/json', url: '' };
    storeTokens(fakeTokens());
  });
  afterEach(() => vi.unstubAllGlobals());

  const upload = (signal?: AbortSignal) => {
    const seen: number[] = [];
    const form = new FormData();
    form.append('dataset', 'products');
    const answer = api.request<{ id: string }>('finance/migration/preview', {
      method: 'POST',
      body: form,
      signal,
      onUploadProgress: (sent, total) => seen.push(Math.round((sent * 100) / total)),
    });
    return { answer, seen };
  };

  it('reports the bytes sent and reads the answer like any other, with the credentials sent', async () => {
    const { answer, seen } = upload();
    FakeXhr.last.finish();
    await expect(answer).resolves.toEqual({ id: 'mb1' });
    expect(seen).toEqual([25, 100]);
    expect(FakeXhr.last.url).toBe(`${BASE}/finance/migration/preview`);
    expect(FakeXhr.last.headers.Authorization).toMatch(/^Bearer /);
    expect(FakeXhr.last.sent?.get('dataset')).toBe('products');
  });

  it.each([
    { why: 'a refusal keeps the service message', answer: { status: 400, body: '{"message":"文件超过 50000 行的上限"}', url: '' }, error: '文件超过 50000 行的上限' },
    { why: 'an expired session', answer: { status: 401, body: '{}', url: '' }, error: '登录已过期，请重新登录' },
    { why: 'a redirected answer', answer: { status: 200, body: '{}', url: 'http://elsewhere.example/x' }, error: 'redirect' },
  ])('$why', async ({ answer, error }) => {
    FakeXhr.answer = { ...answer, headers: 'content-type: application/json' };
    const { answer: sent } = upload();
    FakeXhr.last.finish();
    await expect(sent).rejects.toThrow(error);
  });

  it('a cancelled upload rejects and stops sending', async () => {
    const controller = new AbortController();
    const { answer } = upload(controller.signal);
    const stopped = vi.spyOn(FakeXhr.last, 'abort');
    controller.abort();
    await expect(answer).rejects.toBeTruthy();
    expect(stopped).toHaveBeenCalled();
  });
});
