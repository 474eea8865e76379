import { vi } from 'vitest';

export interface FetchCall {
  method: string;
  url: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
  init: RequestInit;
}

type Answer = Response | ((call: FetchCall) => Response | Promise<Response>);

/**
 * Replaces `fetch` with a table of answers keyed by "METHOD path", the path being the part after
 * "/api/v1/". Each route answers its queued responses in order and then repeats the last one; an
 * unknown route fails like a network error, so a test notices calls it did not expect.
 */
export function installFakeFetch() {
  const routes = new Map<string, Answer[]>();
  const calls: FetchCall[] = [];

  const fetchMock = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = String(input);
    const method = (init.method ?? 'GET').toUpperCase();
    const path = url.replace(/^.*?\/api\/v1\//, '').replace(/\?.*$/, '');
    const headers = Object.fromEntries(new Headers(init.headers).entries());
    let body: unknown = init.body;
    if (typeof init.body === 'string') {
      try {
        body = JSON.parse(init.body);
      } catch {
        body = init.body;
      }
    }
    const call: FetchCall = { method, url, path, headers, body, init };
    calls.push(call);
    const answers = routes.get(`${method} ${path}`);
    if (!answers?.length) throw new TypeError(`Failed to fetch (no fake answer for ${method} ${path})`);
    const answer = answers.length > 1 ? answers.shift()! : answers[0];
    return typeof answer === 'function' ? answer(call) : answer.clone();
  });
  vi.stubGlobal('fetch', fetchMock);

  return {
    calls,
    fetch: fetchMock,
    on(method: string, path: string, ...answers: Answer[]) {
      routes.set(`${method.toUpperCase()} ${path}`, answers);
    },
    callsTo(method: string, path: string) {
      return calls.filter((c) => c.method === method.toUpperCase() && c.path === path);
    },
  };
}

export type FakeFetch = ReturnType<typeof installFakeFetch>;

export function json(body: unknown, status = 200, headers: Record<string, string> = {}): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json', ...headers } });
}

export function text(body: string, status = 200, headers: Record<string, string> = {}): Response {
  return new Response(body, { status, headers });
}

/** A promise with its settle functions outside, for answers that arrive when the test says so. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
