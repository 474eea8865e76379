import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { replacePageAddress } from '@/core/auth/pageAddress';
import { storageKeys } from '@/core/auth/storageKeys';
import { clearTokens, getTokens } from '@/core/auth/tokenStore';
import { beginSsoState } from '@/core/login/sso/ssoState';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { installFakeHost, removeFakeHost } from '@/core/testing/fakeHost';
import { tokenAnswer } from '@/core/testing/fakeTokens';
import { forgetSsoExchanges } from './completeSsoSignIn';
import { SsoResultPage } from './SsoResultPage';

vi.mock('@/core/auth/pageAddress', () => ({ loadPageAddress: vi.fn(), replacePageAddress: vi.fn() }));

let net: FakeFetch;
const TICKET = 'ab'.repeat(20);

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  clearTokens();
  forgetSsoExchanges();
  vi.mocked(replacePageAddress).mockClear();
  net = installFakeFetch();
});
afterEach(() => removeFakeHost());

async function openResult(query: string) {
  const router = createMemoryRouter(
    [
      { path: '/sso/result', element: <SsoResultPage /> },
      { path: '/login', element: <p>sign-in page</p> },
    ],
    { initialEntries: [`/sso/result?${query}`] },
  );
  const view = await renderWithI18n(<RouterProvider router={router} />);
  return { router, ...view };
}

const exchangeQuery = (extra: Record<string, string> = {}) =>
  new URLSearchParams({ ok: '1', ticket: TICKET, email: 'li@demo.example', state: beginSsoState(), ...extra }).toString();

describe('sign-on result page: outcomes without a ticket', () => {
  it.each([
    { reason: 'not_found', message: '该邮箱未加入企业花名册,请联系管理员添加员工后再登录' },
    { reason: 'not_provisioned', message: '您的账号未在 tovrel 开通,请联系管理员开启 JIT 自动开通或先手动添加员工' },
    { reason: 'left', message: '员工已离职,无权登录' },
    { reason: 'enterprise_disabled', message: '企业账号已停用,请联系商务恢复' },
    { reason: 'no_company', message: '未找到该公司或企业未启用 SSO,请在登录页核对公司名称后重试' },
    { reason: 'no_email', message: '飞书/钉钉/企微 未返回邮箱,无法定位员工' },
    {
      reason: 'no_binding',
      message: '该账号尚未绑定 SSO:请先用密码登录;若你的邮箱与企业花名册一致,下次 SSO 登录将自动完成绑定,否则请联系管理员核对邮箱',
    },
    { reason: 'provider_error', message: '第三方平台错误,请稍后重试或联系管理员' },
    { reason: 'link_failed', message: '飞书绑定失败(该飞书账号可能已绑定其他用户)' },
    { reason: 'unknown', message: 'SSO 登录失败' },
    { reason: 'something_new', message: 'SSO 登录失败' },
    { reason: 'toString', message: 'SSO 登录失败' },
  ])('ok=0 with reason $reason shows its message and leads back to sign-in', async ({ reason, message }) => {
    const user = userEvent.setup();
    const { router } = await openResult(`ok=0&reason=${reason}&email=li%40demo.example`);
    expect(screen.getByRole('alert')).toHaveTextContent(message);
    expect(screen.getByText('li@demo.example')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '返回登录' }));
    expect(router.state.location.pathname).toBe('/login');
    expect(net.calls).toHaveLength(0);
  });

  it.each([
    { name: 'no reason at all', query: 'ok=0', message: 'SSO 登录失败' },
    { name: 'success without a ticket and a failure reason', query: 'ok=1&reason=left', message: '员工已离职,无权登录' },
    { name: 'a ticket on a failed result', query: `ok=0&ticket=${TICKET}&reason=provider_error`, message: '第三方平台错误,请稍后重试或联系管理员' },
  ])('$name is a failure and exchanges nothing', async ({ query, message }) => {
    await openResult(query);
    expect(screen.getByRole('alert')).toHaveTextContent(message);
    expect(screen.getByRole('button', { name: '返回登录' })).toBeInTheDocument();
    expect(net.calls).toHaveLength(0);
  });

  it.each([
    { returnTo: undefined, path: '/' },
    { returnTo: `${window.location.origin}/funds/journal`, path: '/funds/journal' },
    { returnTo: 'https://evil.example/phish', path: '/' },
    { returnTo: '//evil.example/phish', path: '/' },
  ])('a success reason shows its message in place and "返回" goes to $path for returnTo $returnTo', async ({ returnTo, path }) => {
    const user = userEvent.setup();
    await openResult(new URLSearchParams({ ok: '1', reason: 'linked', ...(returnTo ? { returnTo } : {}) }).toString());
    expect(screen.getByRole('status')).toHaveTextContent('飞书绑定成功');
    expect(screen.queryByRole('alert')).toBeNull();
    await user.click(screen.getByRole('button', { name: '返回' }));
    expect(replacePageAddress).toHaveBeenCalledWith(path);
  });
});

describe('sign-on result page: the ticket exchange', () => {
  it('exchanges the ticket once however often the page renders, stores the session and loads "/" for an enterprise', async () => {
    const host = installFakeHost();
    net.on('POST', 'auth/sso/exchange', json({ ...tokenAnswer({ tag: 'sso' }), enterprise_id: '7', email: 'li@demo.example' }));
    const query = exchangeQuery({ returnTo: `${window.location.origin}/funds/journal` });
    const first = await openResult(query);
    expect(screen.getByRole('status')).toHaveTextContent('正在完成 SSO 登录...');
    first.unmount();
    await openResult(query);

    await waitFor(() => expect(replacePageAddress).toHaveBeenCalledWith('/'));
    expect(net.callsTo('POST', 'auth/sso/exchange')).toHaveLength(1);
    expect(net.calls[0].body).toEqual({ ticket: TICKET, productId: 'finance' });
    expect(getTokens()).toMatchObject({ refreshToken: 'refresh-u1-sso', orgId: 'org1', idToken: '' });
    expect(sessionStorage.getItem(storageKeys.displayName)).toBe('li@demo.example');
    expect(host.session).toMatchObject({ refreshToken: 'refresh-u1-sso' });
    expect(replacePageAddress).toHaveBeenCalledTimes(1);
  });

  it('goes to returnTo when the answer names no enterprise', async () => {
    installFakeHost();
    net.on('POST', 'auth/sso/exchange', json({ ...tokenAnswer({ tag: 'sso' }), email: 'li@demo.example' }));
    await openResult(exchangeQuery({ returnTo: `${window.location.origin}/funds/journal` }));
    await waitFor(() => expect(replacePageAddress).toHaveBeenCalledWith('/funds/journal'));
  });

  it.each([
    { name: 'the service message', answer: () => json({ message: '登录凭证无效或已过期' }, 401), message: '登录凭证无效或已过期' },
    { name: 'the status without a message', answer: () => new Response('oops', { status: 502 }), message: 'HTTP 502' },
    {
      name: 'the scope rule',
      answer: () => json({ ...tokenAnswer({ scopes: ['launcher:other:read'] }), enterprise_id: '7' }),
      message: '当前账号未获授权使用此应用，请联系管理员单独授权。',
    },
  ])('a refused exchange shows $name and stores nothing', async ({ answer, message }) => {
    const host = installFakeHost();
    net.on('POST', 'auth/sso/exchange', answer());
    await openResult(exchangeQuery());
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(screen.getByRole('button', { name: '返回登录' })).toBeInTheDocument();
    expect(getTokens()).toBeNull();
    expect(host.session).toBeNull();
    expect(replacePageAddress).not.toHaveBeenCalled();
  });

  it.each([
    { name: 'a state this page never started', state: 'f'.repeat(32) },
    { name: 'no state', state: '' },
  ])('refuses a result with $name without calling the service', async ({ state }) => {
    beginSsoState();
    await openResult(new URLSearchParams({ ok: '1', ticket: TICKET, state }).toString());
    expect(await screen.findByRole('alert')).toHaveTextContent('此登录结果不是由本程序发起的,请回到登录页重新登录');
    expect(net.calls).toHaveLength(0);
    expect(getTokens()).toBeNull();
  });

  it('accepts a state only once: a second ticket with the same state is refused', async () => {
    installFakeHost();
    net.on('POST', 'auth/sso/exchange', json({ ...tokenAnswer({ tag: 'sso' }), enterprise_id: '7' }));
    const state = beginSsoState();
    const first = await openResult(new URLSearchParams({ ok: '1', ticket: TICKET, state }).toString());
    await waitFor(() => expect(replacePageAddress).toHaveBeenCalled());
    first.unmount();
    await openResult(new URLSearchParams({ ok: '1', ticket: 'cd'.repeat(20), state }).toString());
    expect(await screen.findByRole('alert')).toHaveTextContent('此登录结果不是由本程序发起的');
    expect(net.callsTo('POST', 'auth/sso/exchange')).toHaveLength(1);
  });
});
