import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { toast } from 'sonner';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import type { AmazonConnection, AmazonStoreList } from './amazonApi';
import { AmazonConnectionsPage } from './AmazonConnectionsPage';

const BASE = 'finance/amazon/connections';
const connected: AmazonConnection = {
  id: '7',
  shopId: '1',
  shopName: 'Tovrel Home 北美店',
  region: 'stand-in',
  marketplaceIds: ['ATVPDKIKX0DER'],
  clientId: 'set',
  clientSecret: 'set',
  refreshToken: 'not set',
  scheduleOn: true,
  needsReauth: false,
  lastFetchAt: null,
  lastError: '需要重新授权：Amazon 拒绝了此店铺的 Refresh Token，定时获取已停止',
};
const list: AmazonStoreList = {
  standIn: true,
  data: [
    { shopId: '1', shopName: 'Tovrel Home 北美店', connection: connected },
    { shopId: '2', shopName: 'Tovrel Home 欧洲店', connection: null },
  ],
};

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', BASE, json(list));
});
afterEach(() => {
  toast.dismiss();
  clearTokens();
  vi.restoreAllMocks();
});

const render = async (language?: string) => {
  await renderPages([{ path: '/migration/amazon', element: <AmazonConnectionsPage /> }], '/migration/amazon', { language });
  await screen.findByText('Tovrel Home 欧洲店');
};
const rowOf = (store: string) => screen.getByText(store).closest('tr')!;

describe('Amazon connections page', { timeout: 20_000 }, () => {
  it('shows each store with its connection, naming only which credentials are missing', async () => {
    await render();
    const row = rowOf('Tovrel Home 北美店');
    expect(row).toHaveTextContent('本地模拟（stand-in）');
    expect(row).toHaveTextContent('未设置：授权 Refresh Token');
    expect(row).toHaveTextContent('尚未获取');
    expect(row).toHaveTextContent('需要重新授权');
    expect(within(rowOf('Tovrel Home 欧洲店')).getByRole('button', { name: '连接' })).toBeInTheDocument();
    expect(screen.getByText(/本服务启用了亚马逊模拟接口/)).toBeInTheDocument();
  });

  it('reads in English when English is chosen', async () => {
    await render('en-US');
    expect(rowOf('Tovrel Home 北美店')).toHaveTextContent('Not set: Authorised refresh token');
    expect(within(rowOf('Tovrel Home 欧洲店')).getByRole('button', { name: 'Connect' })).toBeInTheDocument();
  });

  it('connects a store and refuses to send it without its credentials', async () => {
    service.on('POST', BASE, json({ ...connected, id: '8', shopId: '2' }, 201));
    await render();
    await userEvent.click(within(rowOf('Tovrel Home 欧洲店')).getByRole('button', { name: '连接' }));
    const dialog = await screen.findByRole('dialog');
    await userEvent.selectOptions(within(dialog).getByLabelText('区域'), 'eu');
    await userEvent.type(within(dialog).getByLabelText(/站点 ID/), 'a1pa6795ukmfr9');
    await userEvent.type(within(dialog).getByLabelText('应用 Client ID'), 'client');
    await userEvent.type(within(dialog).getByLabelText('应用 Client Secret'), 'secret');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('请填写授权 Refresh Token')).toBeInTheDocument();
    expect(service.callsTo('POST', BASE)).toEqual([]);

    await userEvent.type(within(dialog).getByLabelText('授权 Refresh Token'), 'Atzr|token');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    await screen.findByText('连接已保存');
    expect(service.callsTo('POST', BASE)[0].body).toEqual({
      shopId: '2',
      region: 'eu',
      marketplaceIds: ['A1PA6795UKMFR9'],
      clientId: 'client',
      clientSecret: 'secret',
      refreshToken: 'Atzr|token',
      scheduleOn: true,
    });
    await waitFor(() => expect(service.callsTo('GET', BASE)).toHaveLength(2));
  });

  it('fetches on demand, says what came in and shows the connection again', async () => {
    service.on('POST', `${BASE}/7/fetch`, json({ imported: 1, skipped: 0, review: 0, pending: 1, batches: ['b1'], error: '', connection: connected }));
    await render();
    await userEvent.click(within(rowOf('Tovrel Home 北美店')).getByRole('button', { name: '立即获取' }));
    expect(await screen.findByText('已导入 1 份报告；1 份报告仍在生成，下次获取时导入')).toBeInTheDocument();
    await waitFor(() => expect(service.callsTo('GET', BASE)).toHaveLength(2));
  });

  it('removes a connection only once the question is answered yes', async () => {
    service.on('DELETE', `${BASE}/7`, new Response(null, { status: 204 }));
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    await render();
    const remove = () => userEvent.click(within(rowOf('Tovrel Home 北美店')).getByRole('button', { name: '删除' }));
    await remove();
    expect(service.callsTo('DELETE', `${BASE}/7`)).toEqual([]);
    await remove();
    await screen.findByText('连接已删除');
    expect(confirm).toHaveBeenCalledTimes(2);
    expect(service.callsTo('DELETE', `${BASE}/7`)).toHaveLength(1);
  });
});
