import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { loadPageAddress } from '@/core/auth/pageAddress';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { tokenAnswer } from '@/core/testing/fakeTokens';
import { ThemeProvider } from '@/shell/theme/ThemeProvider';
import { LoginPage } from './LoginPage';
import { SavePasswordPrompt } from './SavePasswordPrompt';
import { readLoginHistory, recordLogin } from './loginHistory';
import { answerSavePassword } from './savePasswordPrompt';
import { loadSavedPassword, savePassword } from './savedPasswords';
import { claimSsoState } from './sso/ssoState';

vi.mock('@/core/auth/pageAddress', () => ({ loadPageAddress: vi.fn() }));

// Whole-page tests with real encryption and typing run for seconds on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

let net: FakeFetch;

beforeEach(async () => {
  localStorage.clear();
  sessionStorage.clear();
  await answerSavePassword(false); // no question left over from the previous test
  net = installFakeFetch();
  net.on('GET', 'auth/sso/enforce-status', json({ enforced: false, provider: null }));
  net.on('POST', 'auth/headless-login', json(tokenAnswer()));
});

async function renderLogin(language = 'zh-CN') {
  const router = createMemoryRouter(
    [
      { path: '/login', element: <LoginPage /> },
      { path: '/', element: <p>home</p> },
    ],
    { initialEntries: ['/login'] },
  );
  await renderWithI18n(
    <ThemeProvider>
      <RouterProvider router={router} />
      <SavePasswordPrompt />
    </ThemeProvider>,
    { language },
  );
  return router;
}

const company = () => screen.getByLabelText('公司名称');
const username = () => screen.getByLabelText('用户名');
const password = () => screen.getByLabelText('密码');
const loginCalls = () => net.callsTo('POST', 'auth/headless-login');

describe('signing in', () => {
  it('walks the fields with Enter, signs in with trimmed names, lands on "/" and offers to save the password', async () => {
    const user = userEvent.setup();
    const router = await renderLogin();
    expect(screen.queryByRole('combobox')).toBeNull(); // no history: a plain field

    await user.type(company(), ' 演示公司 {Enter}');
    expect(username()).toHaveFocus();
    await user.type(username(), 'admin{Enter}');
    expect(password()).toHaveFocus();
    await user.type(password(), ' pw 1 {Enter}');

    await screen.findByText('home');
    expect(router.state.location.pathname).toBe('/');
    expect(loginCalls()[0].body).toMatchObject({ companyName: '演示公司', username: 'admin', password: ' pw 1 ' });
    expect(readLoginHistory().records).toEqual([{ company: '演示公司', username: 'admin' }]);

    const prompt = await screen.findByRole('dialog', { name: '是否保存密码到本设备？' });
    await user.click(within(prompt).getByRole('button', { name: '保存' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await waitFor(async () => expect(await loadSavedPassword('演示公司', 'admin')).toBe(' pw 1 '));
  });

  it.each([
    { name: 'blank fields', typed: ['演示公司', 'admin', '   '], answer: null, error: '请填写所有字段' },
    { name: "the service's refusal", typed: ['演示公司', 'admin', 'wrong'], answer: json({ message: '公司名称、用户名或密码错误' }, 401), error: '公司名称、用户名或密码错误' },
    { name: 'a refusal without a message', typed: ['演示公司', 'admin', 'wrong'], answer: json({}, 500), error: '登录失败，请检查公司名称、用户名和密码' },
  ])('shows $name on the error line and stays', async ({ typed, answer, error }) => {
    if (answer) net.on('POST', 'auth/headless-login', answer);
    const user = userEvent.setup();
    await renderLogin();
    await user.type(company(), typed[0]);
    await user.type(username(), typed[1]);
    await user.type(password(), typed[2]);
    await user.click(screen.getByRole('button', { name: '登录' }));

    expect(await screen.findByRole('alert')).toHaveTextContent(error);
    expect(screen.queryByText('home')).toBeNull();
    expect(readLoginHistory().records).toEqual([]);
    expect(screen.getByRole('button', { name: '登录' })).toBeEnabled();
  });

  it('keeps the submit button disabled until all three fields have text', async () => {
    const user = userEvent.setup();
    await renderLogin();
    const submit = screen.getByRole('button', { name: '登录' });
    await user.type(company(), '演示公司');
    await user.type(username(), 'admin');
    expect(submit).toBeDisabled();
    await user.type(password(), 'x');
    expect(submit).toBeEnabled();
  });
});

describe('history and saved passwords', () => {
  beforeEach(async () => {
    recordLogin('甲公司', 'alice');
    await savePassword('甲公司', 'alice', 'pw-alice');
    recordLogin('乙公司', 'bob');
    await savePassword('乙公司', 'bob', 'pw-bob');
  });

  it('opens on the latest company with its user and saved password; the hint forgets that password', async () => {
    const user = userEvent.setup();
    await renderLogin();
    expect(company()).toHaveValue('乙公司');
    expect(username()).toHaveValue('bob');
    await waitFor(() => expect(password()).toHaveValue('pw-bob'));

    await user.click(screen.getByRole('button', { name: '已保存密码 · 点击清除' }));
    expect(password()).toHaveValue('');
    expect(password()).toHaveFocus();
    expect(await loadSavedPassword('乙公司', 'bob')).toBeNull();
    expect(await loadSavedPassword('甲公司', 'alice')).toBe('pw-alice');
  });

  it('fills user and password for a company chosen from the list; editing the user empties the password', async () => {
    const user = userEvent.setup();
    await renderLogin();
    await user.click(company());
    const list = screen.getByRole('listbox', { name: '最近登录的公司' });
    expect(within(list).getAllByRole('option').map((option) => option.textContent)).toEqual(['乙公司', '甲公司']);

    await user.click(within(list).getByRole('option', { name: /甲公司/ }));
    expect(username()).toHaveValue('alice');
    await waitFor(() => expect(password()).toHaveValue('pw-alice'));
    expect(screen.getByRole('button', { name: '已保存密码 · 点击清除' })).toBeInTheDocument();

    await user.type(username(), '2');
    expect(password()).toHaveValue('');
    expect(screen.queryByRole('button', { name: '已保存密码 · 点击清除' })).toBeNull();
  });

  it('loads the saved password when the user field is left with a recorded user', async () => {
    const user = userEvent.setup();
    await renderLogin();
    await waitFor(() => expect(password()).toHaveValue('pw-bob'));
    await user.clear(username());
    await user.type(username(), 'bob');
    expect(password()).toHaveValue('');
    await user.tab();
    await waitFor(() => expect(password()).toHaveValue('pw-bob'));
  });

  it('removing the company in the field empties every field and forgets its passwords', async () => {
    const user = userEvent.setup();
    await renderLogin();
    await user.click(company());
    await user.click(screen.getByRole('button', { name: '删除 乙公司 的登录历史' }));

    expect(company()).toHaveValue('');
    expect(username()).toHaveValue('');
    expect(password()).toHaveValue('');
    expect(readLoginHistory().records).toEqual([{ company: '甲公司', username: 'alice' }]);
    expect(await loadSavedPassword('乙公司', 'bob')).toBeNull();
  });

  it('clearing the history empties the fields and turns the company back into a plain field', async () => {
    const user = userEvent.setup();
    await renderLogin();
    await user.click(screen.getByRole('button', { name: '清除本设备登录历史' }));
    expect(company()).toHaveValue('');
    expect(screen.queryByRole('combobox')).toBeNull();
    expect(localStorage.getItem('tovrel_login_history')).toBeNull();
  });

  it('does not ask again for a password it already holds', async () => {
    const user = userEvent.setup();
    await renderLogin();
    await waitFor(() => expect(password()).toHaveValue('pw-bob'));
    await user.click(screen.getByRole('button', { name: '登录' }));
    await screen.findByText('home');
    // The question would come right after the saved password is checked; give it that moment.
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('after a restart the old ciphertext is not a saved password: nothing is filled and the offer comes again', async () => {
    sessionStorage.clear(); // the session's key is gone with the session
    const user = userEvent.setup();
    await renderLogin();
    expect(username()).toHaveValue('bob');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(password()).toHaveValue('');

    await user.type(password(), 'pw-bob{Enter}');
    expect(await screen.findByRole('dialog', { name: '是否保存密码到本设备？' })).toBeInTheDocument();
  });
});

describe('the password field', () => {
  it('shows and hides the password', async () => {
    const user = userEvent.setup();
    await renderLogin();
    await user.type(password(), 'secret');
    expect(password()).toHaveAttribute('type', 'password');
    await user.click(screen.getByRole('button', { name: '显示密码' }));
    expect(password()).toHaveAttribute('type', 'text');
    await user.click(screen.getByRole('button', { name: '隐藏密码' }));
    expect(password()).toHaveAttribute('type', 'password');
  });
});

describe('single sign-on', () => {
  it('needs a company before leaving for the provider, then loads its page with the company', async () => {
    const user = userEvent.setup();
    await renderLogin();
    await user.click(screen.getByRole('button', { name: '使用钉钉登录' }));
    expect(screen.getByRole('alert')).toHaveTextContent('请先输入公司名称,再使用第三方账号登录');
    expect(loadPageAddress).not.toHaveBeenCalled();

    await user.type(company(), ' 演示公司 ');
    await user.click(screen.getByRole('button', { name: '使用钉钉登录' }));
    expect(screen.queryByRole('alert')).toBeNull();
    const url = new URL(vi.mocked(loadPageAddress).mock.calls[0][0]);
    expect(url.pathname).toBe('/api/v1/auth/sso/dingtalk/authorize');
    const { state, ...rest } = Object.fromEntries(url.searchParams);
    expect(rest).toEqual({ returnTo: window.location.origin, slug: '演示公司', app: 'finance' });
    // The state sent along is the one the result page will accept back, once.
    expect(claimSsoState(state)).toBe(true);
    expect(claimSsoState(state)).toBe(false);
    for (const name of ['使用飞书登录', '使用钉钉登录', '使用企业微信登录']) expect(screen.getByRole('button', { name })).toBeDisabled();
  });

  it('asks once, 600 ms after typing stops, and hides the password sign-in while the company enforces sign-on', async () => {
    net.on('GET', 'auth/sso/enforce-status', (call) =>
      json({ enforced: new URL(call.url).searchParams.get('company') === 'ACME', provider: 'feishu' }),
    );
    const user = userEvent.setup();
    await renderLogin();
    await user.type(company(), 'ACME');
    expect(net.callsTo('GET', 'auth/sso/enforce-status')).toHaveLength(0);

    expect(await screen.findByText('该企业已启用强制 SSO 登录,请使用下方第三方账号登录', {}, { timeout: 2000 })).toBeInTheDocument();
    const checks = net.callsTo('GET', 'auth/sso/enforce-status');
    expect(checks.map((call) => new URL(call.url).searchParams.get('company'))).toEqual(['ACME']);
    expect(checks[0].init.credentials).toBe('omit');
    expect(screen.queryByLabelText('用户名')).toBeNull();
    expect(screen.queryByLabelText('密码')).toBeNull();
    expect(screen.queryByRole('button', { name: '登录' })).toBeNull();

    await user.type(company(), 'X');
    expect(screen.getByLabelText('用户名')).toBeInTheDocument();
  });
});
