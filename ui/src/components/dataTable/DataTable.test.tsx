import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ColumnDef } from '@tanstack/react-table';
import { describe, expect, it, vi } from 'vitest';
import { renderWithI18n } from '@/components/testing/renderWithI18n';
import { DataTable } from './DataTable';

interface Row {
  id: number;
  name: string;
  amount?: number | null;
  posted?: boolean;
}

const columns: ColumnDef<Row>[] = [
  { accessorKey: 'name', header: '名称', enableSorting: true },
  { accessorKey: 'amount', header: '金额', meta: { align: 'end' } },
  { accessorKey: 'posted', header: '过账' },
];

const rowsOf = (count: number): Row[] => Array.from({ length: count }, (_, i) => ({ id: i + 1, name: `row ${i + 1}` }));
const bodyRows = () => within(screen.getByRole('table')).getAllByRole('row').slice(1);

describe('data table', () => {
  it('shows "—" for missing values and 是/否 for flags', async () => {
    await renderWithI18n(<DataTable columns={columns} rows={[{ id: 1, name: 'a', amount: null, posted: true }]} />);
    expect(bodyRows()[0]).toHaveTextContent('a—是');
  });

  it.each([
    { loading: true, rows: [], emptyText: undefined, shows: '加载中…', hides: '暂无数据' },
    { loading: false, rows: [], emptyText: undefined, shows: '暂无数据', hides: '加载中…' },
    { loading: false, rows: [], emptyText: '没有凭证', shows: '没有凭证', hides: '暂无数据' },
  ])('loading $loading with $rows.length rows shows $shows', async ({ loading, rows, emptyText, shows, hides }) => {
    await renderWithI18n(<DataTable columns={columns} rows={rows} loading={loading} emptyText={emptyText} />);
    expect(screen.getByRole('table', { name: '数据列表' })).toHaveTextContent(shows);
    expect(screen.queryByText(hides)).toBeNull();
  });

  it.each([
    { language: 'zh-CN', page: 3, total: 45, foot: '第 41-45 条 / 共 45 条' },
    { language: 'en-US', page: 3, total: 45, foot: '41-45 of 45' },
    { language: 'zh-CN', page: 301, total: 6010, foot: '第 6,001-6,010 条 / 共 6,010 条' },
    { language: 'en-US', page: 51, total: 1360, foot: '1,001-1,020 of 1,360' },
    { language: 'zh-CN', page: 1, total: 0, foot: '共 0 条' },
  ])('foot row in $language, page $page of $total rows', async ({ language, page, total, foot }) => {
    await renderWithI18n(<DataTable columns={columns} rows={[]} page={page} pageSize={20} total={total} onPageChange={() => {}} />, {
      language,
    });
    expect(screen.getByText(foot)).toBeInTheDocument();
  });

  it('draws the totals in a foot row under their own columns, and no foot row without totals', async () => {
    const withTotals: ColumnDef<Row>[] = [
      { ...columns[0], footer: '合计' },
      { ...columns[1], footer: '1,234.50' },
      columns[2],
    ];
    const { unmount } = await renderWithI18n(
      <DataTable columns={withTotals} rows={rowsOf(2)} selectionMode="multiple" footerLabel="合计" />,
    );
    const foot = screen.getByRole('rowgroup', { name: '合计' });
    const cells = within(foot).getAllByRole('cell');
    expect(cells.map((cell) => cell.textContent)).toEqual(['', '合计', '1,234.50', '']);
    expect(cells[2]).toHaveAttribute('data-key', 'amount');
    expect(cells[2]).toHaveClass('text-right');
    unmount();
    await renderWithI18n(<DataTable columns={columns} rows={rowsOf(2)} footerLabel="合计" />);
    expect(screen.queryByRole('rowgroup', { name: '合计' })).toBeNull();
  });

  it('pages through the pager, never past either end', async () => {
    const onPageChange = vi.fn();
    await renderWithI18n(<DataTable columns={columns} rows={rowsOf(20)} page={3} pageSize={20} total={45} onPageChange={onPageChange} />);
    const pager = screen.getByRole('navigation');
    expect(within(pager).getByRole('button', { name: /下一页/ })).toBeDisabled();
    await userEvent.click(within(pager).getByRole('button', { name: /上一页/ }));
    await userEvent.click(within(pager).getByRole('button', { name: '第 1 页' }));
    expect(onPageChange.mock.calls).toEqual([[2], [1]]);
  });

  it('selects rows one by one and all at once, by the row ids', async () => {
    const onSelectionChange = vi.fn();
    await renderWithI18n(
      <DataTable columns={columns} rows={rowsOf(3)} selectionMode="multiple" selectedKeys={new Set(['2'])} onSelectionChange={onSelectionChange} />,
    );
    const [all, ...boxes] = screen.getAllByRole('checkbox');
    expect((all as HTMLInputElement).indeterminate).toBe(true);
    await userEvent.click(boxes[0]);
    expect(onSelectionChange).toHaveBeenLastCalledWith(new Set(['2', '1']));
    await userEvent.click(all);
    expect(onSelectionChange).toHaveBeenLastCalledWith(new Set(['1', '2', '3']));
  });

  it('sorts locally without a sort handler and asks the page with one', async () => {
    const rows = [
      { id: 1, name: 'b' },
      { id: 2, name: 'a' },
    ];
    const { unmount } = await renderWithI18n(<DataTable columns={columns} rows={rows} />);
    await userEvent.click(screen.getByRole('button', { name: /名称/ }));
    expect(bodyRows().map((row) => row.textContent?.[0])).toEqual(['a', 'b']);
    unmount();

    const onSortChange = vi.fn();
    await renderWithI18n(<DataTable columns={columns} rows={rows} sort={{ column: 'name', direction: 'ascending' }} onSortChange={onSortChange} />);
    expect(bodyRows().map((row) => row.textContent?.[0])).toEqual(['b', 'a']);
    await userEvent.click(screen.getByRole('button', { name: /名称/ }));
    expect(onSortChange).toHaveBeenCalledWith({ column: 'name', direction: 'descending' });
  });

  it('draws only the rows in view of a long list', async () => {
    // jsdom has no layout: give the scrolling body the height a window would.
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(600);
    await renderWithI18n(<DataTable columns={columns} rows={rowsOf(5000)} />);
    const drawn = bodyRows().filter((row) => row.getAttribute('aria-hidden') !== 'true');
    expect(drawn.length).toBeGreaterThan(0);
    expect(drawn.length).toBeLessThan(100);
    expect(drawn[0]).toHaveTextContent('row 1');
  });

  it('draws grouped rows as one body per group: one box, spanning group cells, selection by group key', async () => {
    interface Line {
      id: string;
      voucher: string;
      summary: string;
    }
    const lines: Line[] = [
      { id: 'a1', voucher: 'A', summary: 'rent' },
      { id: 'a2', voucher: 'A', summary: 'tax' },
      { id: 'b1', voucher: 'B', summary: 'fee' },
    ];
    const lineColumns: ColumnDef<Line>[] = [
      { accessorKey: 'voucher', header: '凭证', meta: { span: 'group' }, enableSorting: true },
      { accessorKey: 'summary', header: '摘要' },
    ];
    const onSelectionChange = vi.fn();
    await renderWithI18n(
      <DataTable
        columns={lineColumns}
        rows={lines}
        groupKey={(line) => line.voucher}
        selectionMode="multiple"
        selectLabel="选择凭证"
        selectedKeys={new Set(['B'])}
        onSelectionChange={onSelectionChange}
      />,
    );
    const [, first, second] = screen.getAllByRole('rowgroup');
    expect(within(first).getAllByRole('row')).toHaveLength(2);
    expect(within(first).getAllByRole('checkbox', { name: '选择凭证' })).toHaveLength(1);
    expect(within(first).getByRole('cell', { name: 'A' })).toHaveAttribute('rowspan', '2');
    expect(within(first).getAllByRole('cell').map((cell) => cell.textContent)).toEqual(['', 'A', 'rent', 'tax']);
    expect(within(second).getByRole('checkbox')).toBeChecked();

    await userEvent.click(within(first).getByRole('checkbox'));
    expect(onSelectionChange).toHaveBeenLastCalledWith(new Set(['B', 'A']));
    // Sorting by itself would tear the groups apart, so a grouped table offers none.
    expect(screen.queryByRole('button', { name: /凭证/ })).toBeNull();
  });
});
