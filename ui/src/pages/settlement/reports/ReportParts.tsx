import type { ColumnDef } from '@tanstack/react-table';
import type { ReactNode } from 'react';
import { DataTable } from '@/components/dataTable/DataTable';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { REPORT_PAGE_SIZE } from './reportsApi';

export interface Card {
  label: string;
  value: string;
}

/** A small label over a large value, one card per figure, in the order given. */
export function SummaryCards({ cards }: { cards: Card[] }) {
  return (
    <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-5">
      {cards.map((card) => (
        <div key={card.label} role="group" aria-label={card.label} className="rounded-2xl border border-divider bg-content1 p-4">
          <p className="text-sm text-default-500">{card.label}</p>
          <p className="mt-2 text-2xl font-semibold tabular-nums text-foreground">{card.value}</p>
        </div>
      ))}
    </div>
  );
}

export interface SearchBarProps {
  value: string;
  placeholder: string;
  queryLabel: string;
  onChange: (value: string) => void;
  onQuery: () => void;
  /** Filters shown before the search field. */
  children?: ReactNode;
}

/** The search field (its placeholder is also its accessible name) and the query button. */
export function SearchBar({ value, placeholder, queryLabel, onChange, onQuery, children }: SearchBarProps) {
  return (
    <div className="flex flex-wrap items-center gap-3">
      {children}
      <Input className="w-64" aria-label={placeholder} placeholder={placeholder} value={value} onChange={(e) => onChange(e.target.value)} />
      <Button variant="outline" onClick={onQuery}>
        {queryLabel}
      </Button>
    </div>
  );
}

export interface ReportTableProps<T extends { id: string }> {
  columns: ColumnDef<T, any>[]; // columns hold values of mixed types
  rows: T[];
  loading: boolean;
  emptyText: string;
  ariaLabel: string;
  page: number;
  total: number;
  onPageChange: (page: number) => void;
}

/** A centred spinner while the first rows load; after that the paged table with its own loading veil. */
export function ReportTable<T extends { id: string }>({ columns, rows, loading, emptyText, ariaLabel, page, total, onPageChange }: ReportTableProps<T>) {
  if (loading && rows.length === 0)
    return (
      <div className="flex justify-center py-12 text-default-400" role="status" aria-label={ariaLabel}>
        <Spinner className="size-6" />
      </div>
    );
  return (
    <DataTable
      columns={columns}
      rows={rows}
      loading={loading}
      emptyText={emptyText}
      ariaLabel={ariaLabel}
      page={page}
      pageSize={REPORT_PAGE_SIZE}
      total={total}
      onPageChange={onPageChange}
    />
  );
}

/** Rows keyed by their id, else by the page and their place on it. */
export const keyed = <R extends { id?: string | null }>(rows: R[], page: number): (R & { id: string })[] =>
  rows.map((r, i) => ({ ...r, id: r.id ? String(r.id) : `${page}-${i}` }));
