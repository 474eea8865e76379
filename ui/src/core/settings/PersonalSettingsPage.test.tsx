import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { PersonalSettingsPage } from './PersonalSettingsPage';

afterEach(() => {
  clearTokens();
  localStorage.clear();
});

/** An id token whose claims may hold Chinese names, encoded as UTF-8 like the service's. */
function idToken(claims: Record<string, unknown>): string {
  const part = (value: unknown) =>
    btoa(String.fromCharCode(...new TextEncoder().encode(JSON.stringify(value)))).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  return `${part({ alg: 'HS256' })}.${part(claims)}.signature`;
}

function signIn(claims: Record<string, unknown>, scopes: string[] = ['launcher:finance:read', 'finance:voucher:post']) {
  storeTokens(fakeTokens({ orgId: 'org-7', scopes, idToken: idToken({ sub: 'u-42', ...claims }) }), undefined, false);
}

const valueOf = (label: string) => screen.getByText(label).nextElementSibling?.textContent;

describe('personal settings', () => {
  it('shows the account from the claims, the organisation id when the claims do not name it, and a dash for what is missing', async () => {
    signIn({ username: 'wang', organization_data: [{ id: 'org-1', name: '别的公司' }] });
    await renderWithI18n(<PersonalSettingsPage />);
    expect(screen.getByText('已登录')).toBeInTheDocument();
    expect(valueOf('用户名')).toBe('wang');
    expect(valueOf('所属企业 / 组织')).toBe('org-7');
    expect(valueOf('用户 ID')).toBe('u-42');
    expect(valueOf('姓名')).toBe('—');
    expect(screen.getByText('共 2 项')).toBeInTheDocument();
    expect(screen.getByText('finance:voucher:post')).toBeInTheDocument();
  });

  it('names the organisation from the claims’ list', async () => {
    signIn({ organization_data: [{ id: 'org-7', name: '深圳跨境有限公司' }] }, []);
    await renderWithI18n(<PersonalSettingsPage />);
    expect(valueOf('所属企业 / 组织')).toBe('深圳跨境有限公司');
  });

  it('without a sign-in says so instead of showing rows', async () => {
    await renderWithI18n(<PersonalSettingsPage />);
    expect(screen.getByText('未登录')).toBeInTheDocument();
    expect(screen.getByText('当前无登录用户信息')).toBeInTheDocument();
    expect(screen.queryByText('用户名')).toBeNull();
  });

  it('switches every text to English at once and remembers the choice', async () => {
    signIn({ username: 'wang' });
    await renderWithI18n(<PersonalSettingsPage />);
    await userEvent.click(screen.getByRole('radio', { name: 'English' }));
    expect(await screen.findByRole('heading', { name: 'Personal Settings' })).toBeInTheDocument();
    expect(screen.getByText('Granted Permissions')).toBeInTheDocument();
    expect(screen.getByRole('radio', { name: 'English' })).toHaveAttribute('aria-checked', 'true');
    expect(localStorage.getItem('tovrel_finance_lang')).toBe('en-US');
  });
});
