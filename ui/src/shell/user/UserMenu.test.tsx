import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppToaster } from '@/components/feedback/toasts';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { signOut } from '@/core/auth/signOut';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { UserMenu } from './UserMenu';

vi.mock('@/core/auth/signOut', () => ({ signOut: vi.fn() }));

beforeEach(() => storeTokens(fakeTokens(), undefined, false));
afterEach(() => clearTokens());

const renderMenu = () =>
  renderWithI18n(
    <>
      <UserMenu onOpen={() => {}} />
      <AppToaster />
    </>,
  );

async function chooseFromMenu(item: string) {
  await userEvent.click(await screen.findByTestId('user-avatar'));
  await userEvent.click(await screen.findByRole('menuitem', { name: item }));
}

describe('user menu', () => {
  it.each([
    { outcome: 'throws', mock: () => vi.mocked(signOut).mockRejectedValue(new Error('session lock busy')), toast: '退出失败，请重试: session lock busy' },
    { outcome: 'reports failure', mock: () => vi.mocked(signOut).mockResolvedValue(false), toast: '退出失败，请重试' },
  ])('tells the user when sign-out $outcome', async ({ mock, toast }) => {
    installFakeFetch().on('GET', 'users/me', json({ displayName: '王会计' }));
    mock();
    await renderMenu();
    await chooseFromMenu('退出登录');
    expect(await screen.findByText(toast, { exact: true })).toBeInTheDocument();
  });

  it('reads the profile again when the tokens change, but not once they are gone', async () => {
    const service = installFakeFetch();
    service.on('GET', 'users/me', json({ displayName: '王会计' }));
    await renderMenu();
    expect(await screen.findByTestId('user-avatar')).toHaveTextContent('王');
    storeTokens(fakeTokens(), undefined, false);
    await waitFor(() => expect(service.callsTo('GET', 'users/me')).toHaveLength(2));
    clearTokens();
    await new Promise((settle) => setTimeout(settle, 50));
    expect(service.callsTo('GET', 'users/me')).toHaveLength(2);
  });

  it('keeps the dialog open when saving the avatar fails, and shows the new one when it works', async () => {
    const service = installFakeFetch();
    service.on('GET', 'users/me', json({ displayName: '王会计', avatarUrl: null }));
    service.on('POST', 'users/me/avatar/preset', json({ message: '头像地址必须是 https 地址' }, 400), json({ avatarUrl: 'tovrel://app/avatars/people/maple.svg' }));
    await renderMenu();
    expect(await screen.findByTestId('user-avatar')).toHaveTextContent('王');

    await chooseFromMenu('更换头像');
    const save = screen.getByRole('button', { name: '保存' });
    expect(save).toBeDisabled();
    await userEvent.click(screen.getByRole('radio', { name: 'maple' }));
    await userEvent.click(save);
    await waitFor(() => expect(save).toBeEnabled());
    expect(screen.getByRole('dialog')).toBeInTheDocument();

    await userEvent.click(save);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.getByTestId('user-avatar').querySelector('img')?.getAttribute('src')).toMatch(/^data:image\/svg\+xml/);
    expect(service.callsTo('POST', 'users/me/avatar/preset').map((c) => c.body)).toEqual([
      { presetUrl: 'tovrel://app/avatars/people/maple.svg' },
      { presetUrl: 'tovrel://app/avatars/people/maple.svg' },
    ]);
  });

  it('ignores a picture over 2 MiB and uploads one within the limit as avatar.png', async () => {
    const service = installFakeFetch();
    service.on('GET', 'users/me', json({ displayName: '王会计' }));
    service.on('POST', 'users/me/avatar', json({ avatarUrl: 'http://127.0.0.1:8787/api/v1/avatars/abc' }));
    await renderMenu();
    await chooseFromMenu('更换头像');
    await userEvent.click(screen.getByRole('tab', { name: '上传图片' }));
    const input = screen.getByTestId('avatar-file');
    await userEvent.upload(input, new File([new Uint8Array(2 * 1024 * 1024 + 1)], 'big.png', { type: 'image/png' }));
    expect(screen.getByRole('button', { name: '保存' })).toBeDisabled();

    await userEvent.upload(input, new File([new Uint8Array(64)], 'me.jpg', { type: 'image/jpeg' }));
    await userEvent.click(screen.getByRole('button', { name: '保存' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const sent = service.callsTo('POST', 'users/me/avatar')[0].init.body as FormData;
    expect((sent.get('file') as File).name).toBe('avatar.png');
    expect(screen.getByTestId('user-avatar').querySelector('img')?.getAttribute('src')).toBe('http://127.0.0.1:8787/api/v1/avatars/abc');
  });
});
