import { fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderPages } from '@/components/testing/renderPages';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { deferred, installFakeFetch, json, type FakeFetch } from '@/core/testing/fakeFetch';
import { fakeTokens } from '@/core/testing/fakeTokens';
import type { Batch } from './migrationApi';
import { MigrationPage } from './MigrationPage';

const CATALOG = {
  datasets: [
    {
      id: 'products',
      label: '商品',
      description: '本地 SKU',
      fields: [
        { key: 'sourceId', label: '源记录 ID', required: true },
        { key: 'sku', label: 'SKU', required: true },
        { key: 'brand', label: '品牌', required: false },
      ],
    },
    {
      id: 'amazon_settlement',
      label: 'Amazon 结算明细',
      description: 'Amazon 结算报告',
      fields: [
        { key: 'settlement-id', label: '结算编号', required: true },
        { key: 'amount', label: '金额', required: true },
      ],
    },
  ],
  sources: [
    { id: 'lingxing', label: '领星 ERP' },
    { id: 'amazon', label: 'Amazon 卖家后台报告' },
  ],
  limits: { maxBytes: 20_971_520, maxRows: 50_000 },
};
const INSPECTION = {
  headers: ['id', 'SKU', '品牌'],
  sampleRows: [{ id: 'p1', SKU: 'A1', 品牌: '' }],
  rowCount: 2,
  suggestedMapping: { sourceId: 'id', sku: 'SKU' },
};
const batch = (over: Partial<Batch> = {}): Batch => ({
  id: 'mb1',
  dataset: 'products',
  status: 'ready',
  previewToken: 'tok-1',
  fileName: 'p.csv',
  source: 'lingxing',
  sourceAccount: 'acct',
  createdAt: '2026-01-01T00:00:00Z',
  summary: { total: 2, valid: 2, invalid: 0, duplicate: 0, conflict: 0, inserted: 0 },
  rows: [{ rowNumber: 2, status: 'valid', data: { sku: 'A1' }, errors: [] }],
  totalRows: 2,
  page: 1,
  pageSize: 20,
  ...over,
});

let service: FakeFetch;
beforeEach(() => {
  storeTokens(fakeTokens(), undefined, false);
  service = installFakeFetch();
  service.on('GET', 'finance/migration/catalog', json(CATALOG));
  service.on('GET', 'finance/migration/batches', json({ data: [], total: 0, pageSize: 10 }));
  service.on('POST', 'finance/migration/inspect', json(INSPECTION));
  vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:x');
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
});
afterEach(() => {
  clearTokens();
  vi.restoreAllMocks();
});

async function openPage() {
  const view = await renderPages([{ path: '/migration', element: <MigrationPage /> }], '/migration');
  await screen.findByRole('region', { name: '来源与映射' });
  return view;
}

const chooseFile = (name: string, size = 10) => {
  const file = new File(['x'.repeat(size)], name);
  fireEvent.change(screen.getByLabelText('上传迁移文件'), { target: { files: [file] } });
};

async function fillAndInspect() {
  fireEvent.change(screen.getByLabelText('来源系统'), { target: { value: 'lingxing' } });
  fireEvent.change(screen.getByLabelText('来源账号标识'), { target: { value: ' acct ' } });
  fireEvent.change(screen.getByLabelText('源数据时区'), { target: { value: 'Asia/Shanghai' } });
  chooseFile('data.XLSX');
  await screen.findByText(/已读取 2 行/);
}

describe('migration page', { timeout: 20_000 }, () => {
  it('states the limits and takes .xlsx in any case but refuses .xls', async () => {
    await openPage();
    expect(screen.getByText('Excel / CSV · 最大 20 MB · 50,000 行')).toBeInTheDocument();
    chooseFile('data.xls');
    expect(await screen.findByRole('alert')).toHaveTextContent('请选择 .xlsx 或 .csv 文件');
    expect(service.callsTo('POST', 'finance/migration/inspect')).toHaveLength(0);
    await fillAndInspect();
    expect(screen.getByRole('heading', { name: /字段映射/ })).toBeInTheDocument();
    expect(screen.getByLabelText('SKU *')).toHaveValue('SKU');
  });

  it('keeps the preview disabled while a required field is not mapped, and sends the trimmed account and the mapping', async () => {
    service.on('POST', 'finance/migration/preview', json(batch()));
    await openPage();
    await fillAndInspect();
    const run = screen.getByRole('button', { name: '执行预检' });
    fireEvent.change(screen.getByLabelText('SKU *'), { target: { value: '' } });
    expect(run).toBeDisabled();
    fireEvent.change(screen.getByLabelText('SKU *'), { target: { value: 'SKU' } });
    expect(run).toBeEnabled();
    fireEvent.click(run);
    await screen.findByRole('region', { name: '预检结果' });
    const form = service.callsTo('POST', 'finance/migration/preview')[0].body as FormData;
    expect(form.get('sourceAccount')).toBe('acct');
    expect(JSON.parse(String(form.get('mapping')))).toEqual({ sourceId: 'id', sku: 'SKU' });
  });

  it('commits a clean batch with its token once ticked, and shows the result', async () => {
    service.on('POST', 'finance/migration/preview', json(batch()));
    service.on('POST', 'finance/migration/batches/mb1/commit', json(batch({ status: 'committed', previewToken: undefined, summary: { ...batch().summary, inserted: 2 } })));
    await openPage();
    await fillAndInspect();
    fireEvent.click(screen.getByRole('button', { name: '执行预检' }));
    const result = await screen.findByRole('region', { name: '预检结果' });
    const commit = within(result).getByRole('button', { name: '确认导入' });
    expect(commit).toBeDisabled();
    fireEvent.click(within(result).getByRole('checkbox', { name: '已核对来源、映射与预检结果，确认写入' }));
    fireEvent.click(commit);
    await within(result).findByRole('heading', { name: '导入结果' });
    expect(service.callsTo('POST', 'finance/migration/batches/mb1/commit')[0].body).toEqual({ previewToken: 'tok-1' });
  });

  it.each([
    { why: 'a conflict row', answer: batch({ status: 'invalid', previewToken: undefined, summary: { ...batch().summary, conflict: 1 } }) },
    { why: 'a ready batch without a token', answer: batch({ previewToken: undefined }) },
  ])('cannot tick or commit $why', async ({ answer }) => {
    service.on('POST', 'finance/migration/preview', json(answer));
    await openPage();
    await fillAndInspect();
    fireEvent.click(screen.getByRole('button', { name: '执行预检' }));
    const result = await screen.findByRole('region', { name: '预检结果' });
    expect(within(result).getByRole('checkbox')).toBeDisabled();
    expect(within(result).getByRole('button', { name: '确认导入' })).toBeDisabled();
    expect(within(result).getByText('存在错误或冲突，必须修正后重新预检。')).toBeInTheDocument();
  });

  it('drops the preview and the tick when the time zone changes', async () => {
    service.on('POST', 'finance/migration/preview', json(batch()));
    await openPage();
    await fillAndInspect();
    fireEvent.click(screen.getByRole('button', { name: '执行预检' }));
    const result = await screen.findByRole('region', { name: '预检结果' });
    fireEvent.click(within(result).getByRole('checkbox'));
    fireEvent.change(screen.getByLabelText('源数据时区'), { target: { value: 'Europe/Berlin' } });
    expect(screen.queryByRole('region', { name: '预检结果' })).toBeNull();
  });

  it('a change of the inputs while a preview runs cancels it, and its late answer never shows', async () => {
    const late = deferred<Response>();
    service.on('POST', 'finance/migration/preview', () => late.promise);
    await openPage();
    await fillAndInspect();
    fireEvent.click(screen.getByRole('button', { name: '执行预检' }));
    await screen.findByText('预检中…');
    const previewCall = service.callsTo('POST', 'finance/migration/preview')[0];
    fireEvent.change(screen.getByLabelText('源数据时区'), { target: { value: 'Europe/Berlin' } });
    expect(previewCall.init.signal?.aborted).toBe(true);
    expect(screen.queryByText('预检中…')).toBeNull();
    late.resolve(json(batch()));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.queryByRole('region', { name: '预检结果' })).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a settlement file is imported under a store the file proposes, and its preview shows each settlement and the warnings', async () => {
    service.on(
      'POST',
      'finance/migration/inspect',
      json({
        headers: ['settlement-id', 'amount'],
        sampleRows: [{ 'settlement-id': '111', amount: '20.00' }],
        rowCount: 3,
        suggestedMapping: { 'settlement-id': 'settlement-id', amount: 'amount' },
        stores: ['EU 店', 'US 店'],
        proposedStore: 'US 店',
      }),
    );
    service.on(
      'POST',
      'finance/migration/preview',
      json(
        batch({
          dataset: 'amazon_settlement',
          settlements: [
            { settlementId: '111', start: '2026-01-05T00:00:00Z', end: '2026-01-19T00:00:00Z', currency: 'USD', total: '17.00', linesTotal: '17.00', lines: 2, addsUp: true },
          ],
          warnings: ['1 个 SKU 没有对应的商品（利润将不计成本）：A1'],
        }),
      ),
    );
    await openPage();
    fireEvent.change(screen.getByLabelText('迁移数据'), { target: { value: 'amazon_settlement' } });
    fireEvent.change(screen.getByLabelText('来源系统'), { target: { value: 'amazon' } });
    expect(screen.getByLabelText('店铺')).toBeDisabled();
    chooseFile('settlement.txt');
    await screen.findByText(/已读取 3 行/);
    const store = screen.getByLabelText('店铺');
    expect(store).toHaveValue('US 店');
    fireEvent.change(store, { target: { value: '' } });
    expect(screen.getByRole('button', { name: '执行预检' })).toBeDisabled();
    expect(screen.getByText('待选择店铺')).toBeInTheDocument();
    fireEvent.change(store, { target: { value: 'EU 店' } });
    fireEvent.click(screen.getByRole('button', { name: '执行预检' }));
    const result = await screen.findByRole('region', { name: '预检结果' });
    expect((service.callsTo('POST', 'finance/migration/preview')[0].body as FormData).get('sourceAccount')).toBe('EU 店');
    const line = within(within(result).getByRole('table', { name: '结算汇总' })).getByRole('row', { name: /111/ });
    expect(line).toHaveTextContent('2026-01-05 ~ 2026-01-19');
    expect(line).toHaveTextContent('与总额相符');
    expect(within(result).getByRole('list', { name: '预检提示' })).toHaveTextContent('A1');
  });

  it('a workbook with several sheets reads the chosen one and previews it', async () => {
    // The service reads the sheet asked for, else the first with cells.
    service.on('POST', 'finance/migration/inspect', (call) =>
      json({ ...INSPECTION, sheets: ['说明', '商品'], sheet: (call.body as FormData).get('sheet') ?? '商品' }),
    );
    service.on('POST', 'finance/migration/preview', json(batch()));
    await openPage();
    await fillAndInspect();
    const sheet = screen.getByLabelText('工作表');
    expect(sheet).toHaveValue('商品');
    fireEvent.change(sheet, { target: { value: '说明' } });
    await screen.findByText(/已读取 2 行/);
    const inspected = service.callsTo('POST', 'finance/migration/inspect');
    expect((inspected[inspected.length - 1].body as FormData).get('sheet')).toBe('说明');
    fireEvent.click(screen.getByRole('button', { name: '执行预检' }));
    await screen.findByRole('region', { name: '预检结果' });
    expect((service.callsTo('POST', 'finance/migration/preview')[0].body as FormData).get('sheet')).toBe('说明');
  });

  it('undoes a committed batch once confirmed, and shows the refusal when something depends on it', async () => {
    service.on('POST', 'finance/migration/preview', json(batch()));
    service.on('POST', 'finance/migration/batches/mb1/commit', json(batch({ status: 'committed', previewToken: undefined })));
    service.on(
      'POST',
      'finance/migration/batches/mb1/undo',
      json({ message: '这些商品已有 Listing 引用，不能撤销：A1' }, 409),
      json(batch({ status: 'undone', previewToken: undefined })),
    );
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValue(true);
    await openPage();
    await fillAndInspect();
    fireEvent.click(screen.getByRole('button', { name: '执行预检' }));
    const result = await screen.findByRole('region', { name: '预检结果' });
    expect(within(result).queryByRole('button', { name: '撤销导入' })).toBeNull();
    fireEvent.click(within(result).getByRole('checkbox'));
    fireEvent.click(within(result).getByRole('button', { name: '确认导入' }));
    const undo = await within(result).findByRole('button', { name: '撤销导入' });

    fireEvent.click(undo);
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(service.callsTo('POST', 'finance/migration/batches/mb1/undo')).toHaveLength(0);

    fireEvent.click(undo);
    expect(await screen.findByRole('alert')).toHaveTextContent('这些商品已有 Listing 引用，不能撤销：A1');
    expect(within(result).getByRole('heading', { name: '导入结果' })).toBeInTheDocument();

    fireEvent.click(within(result).getByRole('button', { name: '撤销导入' }));
    await within(result).findByText('已撤销');
    expect(within(result).queryByRole('button', { name: '撤销导入' })).toBeNull();
    expect(service.callsTo('POST', 'finance/migration/batches/mb1/undo')).toHaveLength(2);
  });
});
