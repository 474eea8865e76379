import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { ScopePicker } from './ScopePicker';
import type { ScopeTree } from './scopeRules';

const oneShop: ScopeTree = [
  {
    platformType: 'amazon',
    shops: [
      {
        id: 'A',
        name: '店铺A',
        marketplaces: [
          { id: 'm-us', name: '美国站', countryCode: 'US', currencyCode: 'USD' },
          { id: 'm-ca', name: '加拿大站', countryCode: 'CA', currencyCode: 'CAD' },
          { id: 'm-de', name: '德国站', countryCode: 'DE', currencyCode: 'EUR' },
        ],
      },
    ],
  },
];

describe('scope picker', () => {
  it('shows no platform button for one platform, and 暂无数据 for a tree without marketplaces', async () => {
    await renderWithI18n(<ScopePicker tree={[{ platformType: 'amazon', shops: [{ id: 'A', name: '店铺A' }] }]} value={{}} onChange={() => {}} />);
    expect(screen.queryByRole('button', { name: /^平台 /u })).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: /^站点 /u }));
    expect(await screen.findByText('暂无数据')).toBeInTheDocument();
  });

  it('applies a region’s marketplaces only on 确定, and 取消 keeps the applied value', async () => {
    const onChange = vi.fn();
    await renderWithI18n(<ScopePicker tree={oneShop} value={{}} onChange={onChange} />);
    await userEvent.click(screen.getByRole('button', { name: /^站点 /u }));
    await userEvent.click(await screen.findByRole('checkbox', { name: '北美区' }));
    await userEvent.click(screen.getByRole('button', { name: '取消' }));
    expect(onChange).not.toHaveBeenCalled();

    await userEvent.click(screen.getByRole('button', { name: /^站点 /u }));
    const region = await screen.findByRole('checkbox', { name: '北美区' });
    expect(region).toHaveAttribute('aria-checked', 'false');
    await userEvent.click(region);
    const shown = screen.getAllByRole('listbox').at(-1)!;
    await userEvent.click(within(shown).getByText('加拿大站'));
    expect(region).toHaveAttribute('aria-checked', 'mixed');
    await userEvent.click(screen.getByRole('button', { name: '确定' }));
    expect(onChange).toHaveBeenCalledWith({ marketplaceIds: ['m-us'], currency: 'USD' });
  });

  it('takes one currency, keeping the rest of the scope, applied on 确定', async () => {
    const onChange = vi.fn();
    await renderWithI18n(<ScopePicker tree={oneShop} value={{ marketplaceIds: ['m-us'], currency: 'USD' }} onChange={onChange} currencies={['USD', 'CNY']} />);
    await userEvent.click(screen.getByRole('button', { name: /^币种 /u }));
    const list = screen.getAllByRole('listbox').at(-1)!;
    expect(list).toHaveAttribute('aria-multiselectable', 'false');
    await userEvent.click(within(list).getByRole('button', { name: 'CNY' }));
    expect(within(list).getByRole('option', { name: 'CNY' })).toHaveAttribute('aria-selected', 'true');
    expect(within(list).getByRole('option', { name: 'USD' })).toHaveAttribute('aria-selected', 'false');
    expect(onChange).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole('button', { name: '确定' }));
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledWith({ marketplaceIds: ['m-us'], currency: 'CNY' });
  });
});
