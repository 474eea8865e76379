import {
  flexRender,
  getCoreRowModel,
  getSortedRowModel,
  useReactTable,
  type CellContext,
  type ColumnDef,
  type Row,
  type RowData,
  type SortingState,
  type Updater,
} from '@tanstack/react-table';
import { useVirtualizer } from '@tanstack/react-virtual';
import { ArrowDown, ArrowUp, ChevronsUpDown, Loader2 } from 'lucide-react';
import { Fragment, useEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import { cn } from '@/components/ui/cn';
import { Pager } from './Pager';
import { rowRange } from './paging';

declare module '@tanstack/react-table' {
  interface ColumnMeta<TData extends RowData, TValue> {
    /** Amounts are "end". */
    align?: 'start' | 'center' | 'end';
    /** A CSS width for the column, e.g. 120 or "12rem". */
    width?: number | string;
    /**
     * In a grouped table, "group" draws the cell once, on the group's first row, spanning all its rows
     * (a voucher's date beside its entry lines); the default draws it on every row.
     */
    span?: 'row' | 'group';
    /** "end" keeps the column at the right edge while a wide table scrolls, so a key column stays in view. */
    pin?: 'end';
  }
}

const pinnedCell = 'sticky right-0 z-[1] bg-content1 shadow-[-1px_0_0_var(--color-divider)]';
const pinnedHeader = 'sticky right-0 z-20 bg-default-100 shadow-[-1px_0_0_var(--color-divider)]';
// Frozen on the left only while the table is wider than its box: the row's first column stays beside the
// columns scrolling under it, and the selection box, when there is one, stays beside that.
const frozenSelect = 'sticky left-0 z-[1]';
const frozenAfterSelect = 'sticky left-10 z-[1] shadow-[1px_0_0_var(--color-divider)]';
const frozenFirst = 'sticky left-0 z-[1] shadow-[1px_0_0_var(--color-divider)]';

export interface SortDescriptor {
  column: string;
  direction: 'ascending' | 'descending';
}

export type SelectionMode = 'none' | 'single' | 'multiple';

export interface DataTableProps<T extends { id: string | number }> {
  columns: ColumnDef<T, any>[]; // columns hold values of mixed types
  rows: T[];
  loading?: boolean;
  emptyText?: string;
  ariaLabel?: string;
  selectionMode?: SelectionMode;
  /** Row ids, or group keys in a grouped table. */
  selectedKeys?: ReadonlySet<string>;
  onSelectionChange?: (keys: Set<string>) => void;
  /** The name of a row's (or group's) check box, e.g. "Select voucher". */
  selectLabel?: string;
  /**
   * Rows that belong together, such as the entry lines of one voucher, share a key; consecutive rows
   * with the same key are one group. A group is one table body that hovers and selects as one, with
   * one check box, and "group" columns span it. Rows keep the order given: a grouped table neither
   * sorts by itself nor draws only the rows in view, so it is meant for paged lists.
   */
  groupKey?: (row: T) => string;
  /** With `onSortChange` the page sorts (usually the service); without, the table sorts the rows it has. */
  sort?: SortDescriptor;
  onSortChange?: (sort: SortDescriptor | undefined) => void;
  toolbar?: ReactNode;
  page?: number;
  pageSize?: number;
  total?: number;
  onPageChange?: (page: number) => void;
  /** Height limit of the scrolling body; long lists scroll inside it and only the visible rows are drawn. */
  maxHeight?: number | string;
  /**
   * The accessible name of the totals row, drawn at the foot of the table when any column has a
   * `footer`: in the table itself, so each total stays under its own column however wide the table scrolls.
   */
  footerLabel?: string;
  /** What opens under a row (a day's postings under the day): drawn right after it, across every column. */
  renderExpanded?: (row: T) => ReactNode;
  className?: string;
}

/** Above this many rows only the rows in view are rendered. */
export const VIRTUALIZE_FROM = 100;
const ROW_HEIGHT = 40;

const alignClass = { start: 'text-left', center: 'text-center', end: 'text-right' } as const;

function DefaultCell<T>({ getValue }: CellContext<T, unknown>) {
  const { t } = useTranslation('common');
  const value = getValue();
  if (value === undefined || value === null) return EMPTY_VALUE;
  if (typeof value === 'boolean') return value ? t('dataTable.boolTrue') : t('dataTable.boolFalse');
  if (typeof value === 'string' || typeof value === 'number') return value;
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}

const toSorting = (sort?: SortDescriptor): SortingState => (sort ? [{ id: sort.column, desc: sort.direction === 'descending' }] : []);

export function DataTable<T extends { id: string | number }>({
  columns,
  rows,
  loading = false,
  emptyText,
  ariaLabel,
  selectionMode = 'none',
  selectedKeys,
  onSelectionChange,
  selectLabel,
  groupKey,
  sort,
  onSortChange,
  toolbar,
  page,
  pageSize,
  total,
  onPageChange,
  maxHeight = 'min(70vh, 640px)',
  footerLabel,
  renderExpanded,
  className,
}: DataTableProps<T>) {
  const { t } = useTranslation('common');
  const [localSorting, setLocalSorting] = useState<SortingState>([]);
  const sorting = onSortChange ? toSorting(sort) : localSorting;

  const handleSortingChange = (updater: Updater<SortingState>) => {
    const next = typeof updater === 'function' ? updater(sorting) : updater;
    if (!onSortChange) return setLocalSorting(next);
    onSortChange(next[0] ? { column: next[0].id, direction: next[0].desc ? 'descending' : 'ascending' } : undefined);
  };

  const selected = selectedKeys ?? new Set<string>();
  const toggleRow = (key: string) => {
    if (!onSelectionChange) return;
    if (selectionMode === 'single') return onSelectionChange(new Set(selected.has(key) ? [] : [key]));
    const next = new Set(selected);
    if (next.has(key)) next.delete(key);
    else next.add(key);
    onSelectionChange(next);
  };
  const keyOf = (row: T) => (groupKey ? groupKey(row) : String(row.id));
  const allKeys = useMemo(() => [...new Set(rows.map((row) => (groupKey ? groupKey(row) : String(row.id))))], [rows, groupKey]);
  const allSelected = allKeys.length > 0 && allKeys.every((key) => selected.has(key));
  const someSelected = !allSelected && allKeys.some((key) => selected.has(key));
  const toggleAll = () => onSelectionChange?.(allSelected ? new Set() : new Set([...selected, ...allKeys]));

  const table = useReactTable({
    data: rows,
    columns,
    defaultColumn: { cell: DefaultCell, enableSorting: false },
    getRowId: (row) => String(row.id),
    getCoreRowModel: getCoreRowModel(),
    getSortedRowModel: onSortChange || groupKey ? undefined : getSortedRowModel(),
    manualSorting: Boolean(onSortChange),
    enableSorting: Boolean(onSortChange) || !groupKey,
    state: { sorting },
    onSortingChange: handleSortingChange,
    enableMultiSort: false,
  });

  const tableRows = table.getRowModel().rows;
  const scrollRef = useRef<HTMLDivElement>(null);
  const { wide, scrolls } = useBoxOverflow(scrollRef);
  const virtual = !groupKey && tableRows.length >= VIRTUALIZE_FROM;
  const virtualizer = useVirtualizer({
    count: virtual ? tableRows.length : 0,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 12,
    // Before the first measurement (and where there is no layout at all) assume a screenful, so rows show at once.
    initialRect: { width: 0, height: 640 },
  });
  const windowRows = virtual ? virtualizer.getVirtualItems() : null;
  const padTop = windowRows?.length ? windowRows[0].start : 0;
  const padBottom = windowRows?.length ? virtualizer.getTotalSize() - windowRows[windowRows.length - 1].end : 0;
  const shownRows = windowRows ? windowRows.map((item) => tableRows[item.index]) : tableRows;

  const withSelection = selectionMode !== 'none';
  const firstColumnId = table.getVisibleLeafColumns()[0]?.id;
  /** Classes that freeze a cell on the left of a wide table: the selection box, then the first column. */
  const frozen = (columnId: string | undefined, background: string) => {
    if (!wide) return undefined;
    if (columnId === undefined) return cn(frozenSelect, background);
    if (columnId !== firstColumnId) return undefined;
    return cn(withSelection ? frozenAfterSelect : frozenFirst, background);
  };
  const withFooter = table.getVisibleLeafColumns().some((column) => column.columnDef.footer !== undefined);
  const columnCount = table.getVisibleLeafColumns().length + (withSelection ? 1 : 0);
  const paged = page !== undefined && pageSize !== undefined && total !== undefined && onPageChange !== undefined;
  const range = paged ? rowRange(page, pageSize, total) : undefined;

  /**
   * One row. `spanned` is how many rows the group's own cells span: the group's size on its first row,
   * 0 on the rows after it (they leave those cells out), 1 for a row of its own.
   */
  const renderRow = (row: Row<T>, key: string, spanned: number) => {
    const isSelected = selected.has(key);
    const grouped = Boolean(groupKey);
    const groupCell = (span: 'row' | 'group' | undefined) => grouped && span === 'group';
    const bodyBackground = isSelected ? 'bg-primary-50' : 'bg-content1';
    return (
      <tr
        key={row.id}
        aria-selected={withSelection && spanned > 0 ? isSelected : undefined}
        onClick={selectionMode === 'single' ? () => toggleRow(key) : undefined}
        className={cn(
          'h-10 transition-colors',
          grouped ? spanned === 0 && 'border-t border-dashed border-divider/70' : 'border-t border-divider hover:bg-default-50',
          !grouped && isSelected && 'bg-primary-50 hover:bg-primary-50',
          selectionMode === 'single' && 'cursor-pointer',
        )}
      >
        {withSelection && spanned > 0 && (
          <td
            rowSpan={grouped ? spanned : undefined}
            className={cn('w-10 min-w-10 px-3', grouped && groupCellClass, frozen(undefined, bodyBackground))}
            onClick={(event) => event.stopPropagation()}
          >
            <input
              type={selectionMode === 'single' ? 'radio' : 'checkbox'}
              aria-label={selectLabel ?? t('dataTable.selectRow')}
              checked={isSelected}
              onChange={() => toggleRow(key)}
              className="size-4 accent-primary"
            />
          </td>
        )}
        {row.getVisibleCells().map((cell) => {
          const meta = cell.column.columnDef.meta;
          if (groupCell(meta?.span) && spanned === 0) return null;
          return (
            <td
              key={cell.id}
              rowSpan={groupCell(meta?.span) ? spanned : undefined}
              className={cn(
                // Names, dates and months stay on one line: the column takes their width and the table scrolls.
                'whitespace-nowrap px-3 py-2 text-foreground',
                alignClass[meta?.align ?? 'start'],
                meta?.align === 'end' && 'tabular-nums',
                groupCell(meta?.span) && groupCellClass,
                meta?.pin === 'end' && pinnedCell,
                frozen(cell.column.id, bodyBackground),
              )}
            >
              {flexRender(cell.column.columnDef.cell, cell.getContext())}
            </td>
          );
        })}
      </tr>
    );
  };

  return (
    <div className={cn('card flex min-w-0 max-w-full flex-col overflow-hidden rounded-xl border border-divider bg-content1', className)}>
      {toolbar && <div className="flex flex-wrap items-center gap-2 border-b border-divider px-4 py-3">{toolbar}</div>}
      {/* A box that scrolls takes the focus, so the keyboard can scroll a table with nothing else to focus. */}
      <div
        ref={scrollRef}
        tabIndex={scrolls ? 0 : undefined}
        role={scrolls ? 'region' : undefined}
        aria-label={scrolls ? (ariaLabel ?? t('dataTable.ariaLabel')) : undefined}
        className="relative overflow-auto focus-visible:outline-2 focus-visible:outline-primary"
        style={{ maxHeight }}
      >
        <table aria-label={ariaLabel ?? t('dataTable.ariaLabel')} aria-busy={loading || undefined} className="w-max min-w-full border-collapse text-sm">
          <thead className="sticky top-0 z-10 bg-default-100 text-xs text-default-600">
            {table.getHeaderGroups().map((headerGroup) => (
              <tr key={headerGroup.id}>
                {withSelection && (
                  <th scope="col" className={cn('w-10 min-w-10 px-3 py-2.5', frozen(undefined, 'z-20 bg-default-100'))}>
                    {selectionMode === 'multiple' && (
                      <input
                        type="checkbox"
                        aria-label={t('dataTable.selectAll')}
                        checked={allSelected}
                        ref={(box) => {
                          if (box) box.indeterminate = someSelected;
                        }}
                        onChange={toggleAll}
                        className="size-4 accent-primary"
                      />
                    )}
                  </th>
                )}
                {headerGroup.headers.map((header) => {
                  const meta = header.column.columnDef.meta;
                  const sortable = header.column.getCanSort();
                  const direction = header.column.getIsSorted();
                  const content = header.isPlaceholder ? null : flexRender(header.column.columnDef.header, header.getContext());
                  return (
                    <th
                      key={header.id}
                      scope="col"
                      style={meta?.width !== undefined ? { width: meta.width } : undefined}
                      aria-sort={direction === 'asc' ? 'ascending' : direction === 'desc' ? 'descending' : sortable ? 'none' : undefined}
                      className={cn(
                        'whitespace-nowrap px-3 py-2.5 font-medium',
                        alignClass[meta?.align ?? 'start'],
                        meta?.pin === 'end' && pinnedHeader,
                        frozen(header.column.id, 'z-20 bg-default-100'),
                      )}
                    >
                      {sortable ? (
                        <button
                          type="button"
                          onClick={header.column.getToggleSortingHandler()}
                          className={cn('inline-flex items-center gap-1 hover:text-foreground', meta?.align === 'end' && 'flex-row-reverse')}
                        >
                          {content}
                          {direction === 'asc' ? (
                            <ArrowUp className="size-3.5" aria-hidden />
                          ) : direction === 'desc' ? (
                            <ArrowDown className="size-3.5" aria-hidden />
                          ) : (
                            <ChevronsUpDown className="size-3.5 opacity-40" aria-hidden />
                          )}
                        </button>
                      ) : (
                        content
                      )}
                    </th>
                  );
                })}
              </tr>
            ))}
          </thead>
          {groupKey && tableRows.length > 0 ? (
            groupsOf(tableRows, (row) => keyOf(row.original)).map((group) => (
              <tbody
                key={group.key}
                data-group-key={group.key}
                className={cn('border-t border-divider transition-colors', selected.has(group.key) ? 'bg-primary-50' : 'hover:bg-default-50', loading && 'opacity-50')}
              >
                {group.rows.map((row, index) => renderRow(row, group.key, index === 0 ? group.rows.length : 0))}
              </tbody>
            ))
          ) : (
            <tbody className={cn(loading && tableRows.length > 0 && 'opacity-50')}>
              {padTop > 0 && <tr aria-hidden style={{ height: padTop }} />}
              {shownRows.map((row) => {
                const expanded = renderExpanded?.(row.original);
                if (expanded === undefined || expanded === null || expanded === false) return renderRow(row, row.id, 1);
                return (
                  <Fragment key={row.id}>
                    {renderRow(row, row.id, 1)}
                    <tr>
                      <td colSpan={columnCount} className="px-3 pb-3">
                        {expanded}
                      </td>
                    </tr>
                  </Fragment>
                );
              })}
              {padBottom > 0 && <tr aria-hidden style={{ height: padBottom }} />}
              {tableRows.length === 0 && (
                <tr>
                  <td colSpan={columnCount} className="px-3 py-10 text-center text-sm text-default-500">
                    {loading ? <LoadingLabel text={t('dataTable.loading')} /> : (emptyText ?? t('dataTable.noData'))}
                  </td>
                </tr>
              )}
            </tbody>
          )}
          {withFooter && (
            <tfoot aria-label={footerLabel} className="sticky bottom-0 z-10 bg-default-100 font-semibold">
              <tr className="border-t border-divider">
                {withSelection && <td className={cn('w-10 px-3', frozen(undefined, 'bg-default-100'))} />}
                {table.getFooterGroups()[0].headers.map((header) => {
                  const meta = header.column.columnDef.meta;
                  return (
                    <td
                      key={header.id}
                      data-key={header.column.id}
                      className={cn(
                        'whitespace-nowrap px-3 py-2 text-foreground',
                        alignClass[meta?.align ?? 'start'],
                        meta?.align === 'end' && 'tabular-nums',
                        meta?.pin === 'end' && pinnedHeader,
                        frozen(header.column.id, 'bg-default-100'),
                      )}
                    >
                      {flexRender(header.column.columnDef.footer, header.getContext())}
                    </td>
                  );
                })}
              </tr>
            </tfoot>
          )}
        </table>
        {loading && tableRows.length > 0 && (
          <div className="pointer-events-none absolute inset-0 flex items-center justify-center">
            <LoadingLabel text={t('dataTable.loading')} />
          </div>
        )}
      </div>
      {paged && range && (
        <div className="flex flex-wrap items-center justify-between gap-2 border-t border-divider px-4 py-2.5 text-xs text-default-500">
          <span>{total > 0 ? t('dataTable.rangeText', { start: formatNumber(range.start), end: formatNumber(range.end), total: formatNumber(total) }) : t('dataTable.totalZero')}</span>
          {total > 0 && <Pager page={page} pageSize={pageSize} total={total} onPageChange={onPageChange} />}
        </div>
      )}
    </div>
  );
}

const groupCellClass = 'border-r border-divider/60 align-middle';

/** Consecutive rows with the same key, in their order. */
function groupsOf<R>(rows: readonly R[], keyOf: (row: R) => string): { key: string; rows: R[] }[] {
  const groups: { key: string; rows: R[] }[] = [];
  for (const row of rows) {
    const key = keyOf(row);
    const last = groups[groups.length - 1];
    if (last && last.key === key) last.rows.push(row);
    else groups.push({ key, rows: [row] });
  }
  return groups;
}

function LoadingLabel({ text }: { text: string }) {
  return (
    <span role="status" className="inline-flex items-center gap-2 text-default-500">
      <Loader2 className="size-4 animate-spin" aria-hidden />
      {text}
    </span>
  );
}

/** Whether the box scrolls sideways (`wide`) or at all, kept up to date as the window or the rows change its size. */
function useBoxOverflow(box: RefObject<HTMLDivElement | null>): { wide: boolean; scrolls: boolean } {
  const [wide, setWide] = useState(false);
  const [tall, setTall] = useState(false);
  useEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    const measure = () => {
      setWide(element.scrollWidth > element.clientWidth + 1);
      setTall(element.scrollHeight > element.clientHeight + 1);
    };
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    const table = element.querySelector('table');
    if (table) observer.observe(table);
    measure();
    return () => observer.disconnect();
  }, [box]);
  return { wide, scrolls: wide || tall };
}
