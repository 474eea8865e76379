import { act, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { SavePasswordPrompt } from './SavePasswordPrompt';
import { askToSavePassword } from './savePasswordPrompt';
import { loadSavedPassword } from './savedPasswords';

afterEach(() => {
  clearTokens();
  sessionStorage.clear();
  localStorage.clear();
});

describe('save-password prompt', () => {
  it('closes without keeping the password when the session ends before the user answers', async () => {
    await storeTokens(fakeTokens(), undefined, false);
    await renderWithI18n(<SavePasswordPrompt />);
    act(() => askToSavePassword({ company: '演示公司', username: 'admin', password: 'secret-1' }));
    expect(await screen.findByTestId('save-password-prompt')).toBeInTheDocument();

    act(() => clearTokens());

    await waitFor(() => expect(screen.queryByTestId('save-password-prompt')).toBeNull());
    await expect(loadSavedPassword('演示公司', 'admin')).resolves.toBeNull();
  });
});
