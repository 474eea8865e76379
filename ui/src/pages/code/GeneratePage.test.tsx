import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { GeneratePage } from './GeneratePage';

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', 'finance/code/generate/rules', json({ rows: [
    { id: '1', ruleCode: 'PZ', ruleName: '凭证号', businessType: 'VOUCHER' },
    { id: '2', ruleCode: 'ZC', ruleName: '资产编号', businessType: 'ASSET' },
  ] }));
  service.on('GET', 'finance/code/rule-param/list', (call) =>
    json({ rows: call.url.includes('ruleCode=PZ') ? [
      { id: '11', ruleCode: 'PZ', paramKey: 'dept', paramValue: '', required: '1' },
      { id: '12', ruleCode: 'PZ', paramKey: 'site', paramValue: 'CN', required: '0' },
    ] : [] }),
  );
  service.on('GET', 'finance/code/generate/history', json({ rows: Array.from({ length: 23 }, (_, i) => ({ id: String(i), generatedCode: `C${i}` })) }));
});
afterEach(() => clearTokens());

const render = async () => {
  await renderPages([{ path: '/code/generate', element: <GeneratePage /> }], '/code/generate');
  await screen.findByRole('option', { name: /凭证号/ });
};

describe('code generation page', { timeout: 20_000 }, () => {
  it('fills the defaults, refuses a blank required parameter, and sends both parameters and a null parent', async () => {
    service.on('POST', 'finance/code/generate/generate', json({ code: 'PZ-0001' }), json({ message: '没有编码' }));
    await render();
    await userEvent.type(screen.getByPlaceholderText('请输入业务类型'), '手填');
    await userEvent.selectOptions(screen.getByRole('combobox'), '1');
    // The rule's business type replaces what was typed.
    expect(screen.getByPlaceholderText('请输入业务类型')).toHaveValue('VOUCHER');
    expect(await screen.findByPlaceholderText('请输入site')).toHaveValue('CN');
    await userEvent.type(screen.getByPlaceholderText('请输入业务名称'), '记账凭证');
    await userEvent.click(screen.getByRole('button', { name: '生成编码' }));
    expect(await screen.findByText('参数「dept」不能为空')).toBeInTheDocument();
    expect(service.callsTo('POST', 'finance/code/generate/generate')).toHaveLength(0);

    await userEvent.type(screen.getByPlaceholderText('请输入dept'), 'FIN');
    await userEvent.click(screen.getByRole('button', { name: '生成编码' }));
    // An answer with only `code` still shows it.
    expect(await within(await screen.findByRole('status', { name: '生成结果' })).findByText('PZ-0001')).toBeInTheDocument();
    const body = service.callsTo('POST', 'finance/code/generate/generate')[0].body as Record<string, unknown>;
    expect(body).toMatchObject({ ruleCode: 'PZ', ruleId: '1', businessType: 'VOUCHER', businessName: '记账凭证', parentCode: null, params: { dept: 'FIN', site: 'CN' } });
    expect(JSON.parse(body.customParams as string)).toEqual({ dept: 'FIN', site: 'CN' });

    // An answer with neither shows its message and no result.
    await userEvent.click(screen.getByRole('button', { name: '生成编码' }));
    expect(await screen.findByText('没有编码')).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByRole('status', { name: '生成结果' })).not.toBeInTheDocument());

    // Reset keeps the rule and its business type and restores the defaults.
    await userEvent.clear(screen.getByPlaceholderText('请输入site'));
    await userEvent.click(screen.getByRole('button', { name: '重置' }));
    expect(screen.getByPlaceholderText('请输入site')).toHaveValue('CN');
    expect(screen.getByPlaceholderText('请输入业务类型')).toHaveValue('VOUCHER');
    expect(screen.getByPlaceholderText('请输入业务名称')).toHaveValue('');
  });

  it('pages the whole history ten rows at a time', async () => {
    await render();
    const table = await screen.findByRole('table', { name: '编码生成历史' });
    await within(table).findByText('C0');
    expect(within(table).getAllByRole('row')).toHaveLength(11);
    await userEvent.click(screen.getByRole('button', { name: '第 3 页' }));
    await within(table).findByText('C20');
    expect(within(table).getAllByRole('row')).toHaveLength(4);
  });
});
