import { renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { TabIdContext } from '@/core/tabs/unsavedChanges';
import { TabsContext, type TabsApi } from '@/shell/tabs/tabsContext';
import { useEditorTabTitle } from './useEditorTabTitle';

function shell(title?: string) {
  const api: TabsApi = {
    tabs: [{ id: 'a', path: '/accounting/vouchers/create?voucherId=41', title, lastActiveAt: 0 }],
    activeId: 'a',
    openTab: vi.fn(),
    closeTab: vi.fn(),
    activateTab: vi.fn(),
    updateTabPath: vi.fn(),
  };
  const wrapper = ({ children }: { children: ReactNode }) => (
    <TabsContext.Provider value={api}>
      <TabIdContext.Provider value="a">{children}</TabIdContext.Provider>
    </TabsContext.Provider>
  );
  return { api, wrapper };
}

describe('the voucher editor tab title', () => {
  it.each([
    { name: 'names the voucher on its own tab, keeping the path', shown: undefined, wanted: '修改凭证 收-012', calls: [['a', '/accounting/vouchers/create?voucherId=41', '修改凭证 收-012']] },
    { name: 'leaves a tab that already says it alone', shown: '修改凭证 收-012', wanted: '修改凭证 收-012', calls: [] },
    { name: 'leaves the path’s own title while there is no number', shown: undefined, wanted: undefined, calls: [] },
  ])('$name', ({ shown, wanted, calls }) => {
    const { api, wrapper } = shell(shown);
    renderHook(() => useEditorTabTitle(wanted), { wrapper });
    expect(vi.mocked(api.updateTabPath).mock.calls).toEqual(calls);
  });
});
