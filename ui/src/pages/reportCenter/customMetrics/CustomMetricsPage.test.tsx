import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { CustomMetricsPage } from './CustomMetricsPage';

const LIST = 'finance/erp/custom-metrics/list';
const SAVE = 'finance/erp/custom-metrics/save';
const DELETE = 'finance/erp/custom-metrics/delete';

const rows = [
  { id: '2', name: '毛利率', code: 'margin', metricType: 'system', aggregation: 'avg', formula: 'profit / sales * 100', unit: '%', createdAt: '2025-03-01 08:30:00' },
  { id: '1', name: '销售额', code: 'sales', metricType: 'manual', aggregation: 'sum', createdAt: '2025-02-11 10:00:00' },
];

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('POST', LIST, json({ records: rows, total: 65 }));
});
afterEach(() => {
  clearTokens();
  vi.restoreAllMocks();
});

async function openPage() {
  await renderPages([{ path: '/report/custom-metrics', element: <CustomMetricsPage /> }], '/report/custom-metrics');
  await screen.findByText('毛利率');
}
/** The corner toasts' texts: a blank field's toast is its label, which the dialog and the table also show. */
const toastTexts = () => [...document.querySelectorAll('[data-sonner-toast]')].map((toast) => toast.textContent);
const lists = () => service.callsTo('POST', LIST).map((c) => c.body);

describe('custom metrics page', { timeout: 20_000 }, () => {
  it('shows the rows with their texts, and query from page 3 reads page 1 again', async () => {
    await openPage();
    expect(lists()).toEqual([{ page: 1, limit: 20 }]);
    const table = screen.getByRole('table', { name: '自定义指标' });
    expect(within(table).getByText('系统')).toBeInTheDocument();
    expect(within(table).getByText('平均')).toBeInTheDocument();
    expect(within(table).getAllByText('—')).toHaveLength(2); // the second row's formula and unit

    await userEvent.click(screen.getByRole('button', { name: '下一页' }));
    await userEvent.click(screen.getByRole('button', { name: '下一页' }));
    await waitFor(() => expect(lists().at(-1)).toEqual({ page: 3, limit: 20 }));
    await userEvent.click(screen.getByRole('button', { name: '查询' }));
    await waitFor(() => expect(lists().at(-1)).toEqual({ page: 1, limit: 20 }));
    expect(screen.getByRole('button', { name: '第 1 页' })).toHaveAttribute('aria-current', 'page');

    await userEvent.type(screen.getByRole('searchbox', { name: '指标名称 / 编码' }), 'ma');
    await waitFor(() => expect(lists().at(-1)).toEqual({ search: 'ma', page: 1, limit: 20 }));
  });

  it('refuses a blank code with the toast "编码", then saves the trimmed fields and leaves empty ones out', async () => {
    service.on('POST', SAVE, json({ id: '9' }));
    await openPage();
    await userEvent.click(screen.getByRole('button', { name: '新增自定义指标' }));
    const dialog = await screen.findByRole('dialog', { name: '新增自定义指标' });
    await userEvent.type(within(dialog).getByLabelText('指标名称'), ' 退款率 ');
    await userEvent.type(within(dialog).getByLabelText('编码'), '   ');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    await waitFor(() => expect(toastTexts()).toEqual(['编码']));
    expect(service.callsTo('POST', SAVE)).toHaveLength(0);

    await userEvent.type(within(dialog).getByLabelText('编码'), 'refund_rate ');
    await userEvent.selectOptions(within(dialog).getByLabelText('聚合方式'), '最大');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    await waitFor(() => expect(service.callsTo('POST', SAVE).map((c) => c.body)).toEqual([{ name: '退款率', code: 'refund_rate', metricType: 'manual', aggregation: 'max' }]));
    expect(await screen.findByText('保存成功')).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(lists()).toHaveLength(2);
  });

  it('edits a row with its id and keeps the dialog open when the service refuses', async () => {
    service.on('POST', SAVE, json({ message: '公式中的“cost”不是已有指标的编码' }, 400));
    await openPage();
    await userEvent.click(within(screen.getByRole('row', { name: /毛利率/ })).getByRole('button', { name: '编辑' }));
    const dialog = await screen.findByRole('dialog', { name: '编辑自定义指标' });
    expect(within(dialog).getByLabelText('公式')).toHaveValue('profit / sales * 100');
    await userEvent.clear(within(dialog).getByLabelText('公式'));
    await userEvent.type(within(dialog).getByLabelText('公式'), 'cost');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await screen.findByText('公式中的“cost”不是已有指标的编码')).toBeInTheDocument();
    expect(service.callsTo('POST', SAVE)[0].body).toMatchObject({ id: '2', formula: 'cost', unit: '%' });
    expect(screen.getByRole('dialog', { name: '编辑自定义指标' })).toBeInTheDocument();
  });

  it('deletes at once and reads the page again; a refusal shows its reason', async () => {
    service.on('POST', DELETE, json({ message: '指标「销售额」已被自定义报表「月报」使用，不能删除' }, 409));
    await openPage();
    await userEvent.click(within(screen.getByRole('row', { name: /销售额/ })).getByRole('button', { name: '删除' }));
    expect(await screen.findByText('指标「销售额」已被自定义报表「月报」使用，不能删除')).toBeInTheDocument();
    expect(service.callsTo('POST', DELETE)[0].body).toEqual({ id: '1' });

    service.on('POST', DELETE, new Response(null, { status: 204 }));
    await userEvent.click(within(screen.getByRole('row', { name: /毛利率/ })).getByRole('button', { name: '删除' }));
    expect(await screen.findByText('删除成功')).toBeInTheDocument();
    await waitFor(() => expect(lists()).toHaveLength(2));
  });
});
