import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { CodeTablePage } from './CodeTablePage';
import { logTable, ruleAuditTable, ruleParamTable, ruleTable, ruleVersionTable, type TableConfig } from './codeTables';

const rule = (id: number, extra: Record<string, unknown> = {}) => ({ id: String(id), ruleCode: `R${id}`, ruleName: `规则${id}`, ruleType: 'VOUCHER', status: '1', ...extra });

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
});
afterEach(() => clearTokens());

const render = (table: TableConfig, path: string) => renderPages([{ path, element: <CodeTablePage table={table} /> }], path);
const rowOf = (text: string) => screen.getByText(text).closest('tr')!;

describe('code maintenance page', { timeout: 20_000 }, () => {
  it('keeps a selection across pages and deletes it with one request', async () => {
    service.on('GET', 'finance/code/rule/list', (call) =>
      json(call.url.includes('pageNum=2') ? { rows: [rule(11)], total: 11 } : { data: { rows: [rule(1), rule(2, { ruleType: 'CUSTOM' })], total: 11 } }),
    );
    service.on('DELETE', 'finance/code/rule/1,2,11', json(null));
    await render(ruleTable, '/code/rule');
    await screen.findByText('R1');
    // An object whose data holds rows and total pages like a plain envelope; an unknown type shows as sent.
    expect(within(rowOf('R2')).getByText('CUSTOM')).toBeInTheDocument();
    expect(within(rowOf('R1')).getByText('凭证')).toBeInTheDocument();
    await userEvent.click(within(rowOf('R1')).getByRole('checkbox'));
    await userEvent.click(within(rowOf('R2')).getByRole('checkbox'));
    await userEvent.click(screen.getByRole('button', { name: '第 2 页' }));
    await screen.findByText('R11');
    await userEvent.click(within(rowOf('R11')).getByRole('checkbox'));
    expect(screen.getByText('已选 3 项')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '批量删除' }));
    expect(screen.getByText('是否确认删除选中的 3 条编码规则数据项？此操作不可恢复。')).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '确定删除' }));
    await screen.findByText('删除成功');
    expect(service.callsTo('DELETE', 'finance/code/rule/1,2,11')).toHaveLength(1);
  });

  it('sends a new rule with its defaults as text and empty fields as null, and refuses a missing required field', async () => {
    service.on('GET', 'finance/code/rule/list', json({ rows: [], total: 0 }));
    service.on('POST', 'finance/code/rule', json(null));
    await render(ruleTable, '/code/rule');
    await screen.findByText('暂无数据');
    await userEvent.click(screen.getByRole('button', { name: '新增' }));
    const dialog = await screen.findByRole('dialog', { name: '添加编码规则' });
    await userEvent.type(within(dialog).getByLabelText('规则编码'), 'PZ');
    await userEvent.click(within(dialog).getByRole('button', { name: '确定' }));
    expect(await screen.findByText('规则名称不能为空')).toBeInTheDocument();
    expect(service.callsTo('POST', 'finance/code/rule')).toHaveLength(0);
    await userEvent.type(within(dialog).getByLabelText('规则名称'), '凭证号');
    await userEvent.selectOptions(within(dialog).getByLabelText('规则类型'), 'VOUCHER');
    await userEvent.type(within(dialog).getByLabelText('编码结构'), 'YYYYMM+SEQ');
    await userEvent.click(within(dialog).getByRole('button', { name: '确定' }));
    await screen.findByText('新增成功');
    expect(service.callsTo('POST', 'finance/code/rule')[0].body).toMatchObject({
      ruleCode: 'PZ', status: '1', resetFrequency: 'NEVER', autoIncrement: '1', currentValue: '0', prefix: null, description: null,
    });
  });

  it.each([
    { table: ruleAuditTable, path: 'finance/code/rule-audit/list', row: { id: '1', ruleCode: 'PZ', operationType: 'UPDATE', operator: 'admin' } },
    { table: logTable, path: 'finance/code/log/list', row: { id: '1', generatedCode: 'PZ-0001', ruleCode: 'PZ', operator: 'admin' } },
  ])('offers no add, edit or delete on $table.name, which only the service writes', async ({ table, path, row }) => {
    service.on('GET', path, json({ rows: [row], total: 1 }));
    await render(table, `/code/${table.name}`);
    await screen.findByText('admin');
    for (const name of ['新增', '批量删除', '修改', '删除']) expect(screen.queryByRole('button', { name })).toBeNull();
    expect(within(rowOf('admin')).queryByRole('checkbox')).toBeNull();
    expect(screen.getByRole('button', { name: '导出' })).toBeInTheDocument();
  });

  it('shows a required flag of any case as required', async () => {
    service.on('GET', 'finance/code/rule-param/list', json([
      { id: '1', ruleCode: 'R', paramKey: 'upper', required: 'TRUE' },
      { id: '2', ruleCode: 'R', paramKey: 'zero', required: '0' },
      { id: '3', ruleCode: 'R', paramKey: 'none' },
    ]));
    await render(ruleParamTable, '/code/rule-param');
    await screen.findByText('upper');
    expect(within(rowOf('upper')).getByText('必填')).toBeInTheDocument();
    expect(within(rowOf('zero')).getByText('可选')).toBeInTheDocument();
    expect(within(rowOf('none')).getByText('可选')).toBeInTheDocument();
  });

  it('rolls a version without a number back under its id, and keeps the dialog open when it fails', async () => {
    service.on('GET', 'finance/code/rule-version/list', json({ rows: [{ id: '42', ruleCode: 'PZ', version: '' }], total: 1 }));
    service.on('POST', 'finance/code/rule-version/rollback/42', json({ message: '版本所属的编码规则不存在' }, 404), json(null));
    await render(ruleVersionTable, '/code/rule-version');
    await screen.findByText('PZ');
    await userEvent.click(within(rowOf('PZ')).getByRole('button', { name: '回滚' }));
    expect(screen.getByText(/回滚到版本 42\?/)).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '确定回滚' }));
    expect(await screen.findByText('版本所属的编码规则不存在')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '确定回滚' })).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: '确定回滚' }));
    expect(await screen.findByText('已回滚到版本 42')).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByRole('button', { name: '确定回滚' })).not.toBeInTheDocument());
    expect(service.callsTo('POST', 'finance/code/rule-version/rollback/42')[0].body).toEqual({ id: '42' });
  });
});
