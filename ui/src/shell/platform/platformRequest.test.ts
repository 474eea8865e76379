import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, text } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { platformRequest, platformUrl, PlatformRequestError } from './platformRequest';

afterEach(() => {
  vi.unstubAllEnvs();
  clearTokens();
});

describe('platform address', () => {
  it.each([
    { base: 'http://127.0.0.1:8787', path: '/users/me', url: 'http://127.0.0.1:8787/api/v1/users/me' },
    { base: 'http://127.0.0.1:8787/', path: 'users/me', url: 'http://127.0.0.1:8787/api/v1/users/me' },
    { base: 'https://fin.example/api/v1', path: '/users/me', url: 'https://fin.example/api/v1/users/me' },
    { base: 'https://fin.example/api/v1/', path: '/users/me', url: 'https://fin.example/api/v1/users/me' },
    { base: 'https://fin.example', path: 'https://cdn.example/x.json', url: 'https://cdn.example/x.json' },
  ])('$base + $path', ({ base, path, url }) => {
    vi.stubEnv('VITE_FINANCE_API_BASE', base);
    expect(platformUrl(path)).toBe(url);
  });
});

describe('platform request', () => {
  beforeEach(() => storeTokens(fakeTokens({ orgId: 'org9' }), undefined, false));

  it('sends the session and a JSON body, and reads the JSON answer', async () => {
    const service = installFakeFetch();
    service.on('POST', 'users/me/avatar/preset', json({ avatarUrl: 'https://a/1.png' }));
    expect(await platformRequest('/users/me/avatar/preset', { method: 'POST', body: { presetUrl: 'https://a/1.png' } })).toEqual({
      avatarUrl: 'https://a/1.png',
    });
    const [call] = service.calls;
    expect(call.headers).toMatchObject({ authorization: expect.stringMatching(/^Bearer /), 'x-enterprise-id': 'org9', 'content-type': 'application/json' });
    expect(call.body).toEqual({ presetUrl: 'https://a/1.png' });
    expect(call.init.credentials).toBe('include');
  });

  it('leaves the multipart header of a form to the browser', async () => {
    const service = installFakeFetch();
    service.on('POST', 'users/me/avatar', json({ avatarUrl: 'x' }));
    const form = new FormData();
    form.append('file', new Blob(['png']), 'avatar.png');
    await platformRequest('/users/me/avatar', { method: 'POST', body: form });
    expect(service.calls[0].headers['content-type']).toBeUndefined();
    expect(service.calls[0].init.body).toBe(form);
  });

  it.each([
    { answer: () => json({ message: '头像太大' }, 413), message: 'API 413 /users/me/avatar: {"message":"头像太大"}', body: { message: '头像太大' } },
    { answer: () => text('', 502), message: 'API 502 /users/me/avatar: Bad Gateway', body: undefined },
    { answer: () => text('down', 500), message: 'API 500 /users/me/avatar: down', body: undefined },
  ])('fails with $message', async ({ answer, message, body }) => {
    const response = answer();
    const withStatusText = response.status === 502 ? new Response('', { status: 502, statusText: 'Bad Gateway' }) : response;
    installFakeFetch().on('POST', 'users/me/avatar', withStatusText);
    const failure = await platformRequest('/users/me/avatar', { method: 'POST', body: {} }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(PlatformRequestError);
    expect(failure).toMatchObject({ message, status: response.status, responseBody: body });
  });

  it('answers nothing for 204', async () => {
    installFakeFetch().on('GET', 'users/me', new Response(null, { status: 204 }));
    expect(await platformRequest('/users/me')).toBeUndefined();
  });
});
