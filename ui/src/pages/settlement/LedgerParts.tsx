import type { ColumnDef } from '@tanstack/react-table';
import { Plus } from 'lucide-react';
import { useMemo, useRef, useState, type ReactNode } from 'react';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';

/*
 * What the hand-kept ledgers (ad invoices, channel orders) share around their own columns and
 * dialog: the search toolbar, the row's edit and delete, and which record the dialog edits.
 */

export interface LedgerRowActions<Row> {
  onEdit: (row: Row) => void;
  onDelete: (row: Row) => void;
}

/** The last column: edit, and delete (held while a change is in flight). */
export function ledgerActionsColumn<Row>(
  labels: { header: string; edit: string; delete: string },
  { onEdit, onDelete }: LedgerRowActions<Row>,
  deleting: boolean,
): ColumnDef<Row> {
  return {
    id: 'actions',
    header: labels.header,
    cell: ({ row }) => (
      <div className="flex items-center gap-1">
        <Button size="sm" variant="link" onClick={() => onEdit(row.original)}>
          {labels.edit}
        </Button>
        <Button size="sm" variant="link" className="text-danger" disabled={deleting} onClick={() => onDelete(row.original)}>
          {labels.delete}
        </Button>
      </div>
    ),
  };
}

/**
 * The dialog's state (closed, creating, or editing a row) and the row actions that open it. The
 * actions keep their identity across renders, so columns built from them can be kept too: a table
 * given new cell functions draws every cell afresh, and a click on the way to a row's button would
 * land on one no longer in the page.
 */
export function useLedgerEditing<Row>(remove: (row: Row) => void) {
  const [dialogOpen, setDialogOpen] = useState(false);
  const [editing, setEditing] = useState<Row | null>(null);
  const removeRef = useRef(remove);
  removeRef.current = remove;
  const actions = useMemo<LedgerRowActions<Row>>(
    () => ({
      onEdit: (row) => {
        setEditing(row);
        setDialogOpen(true);
      },
      onDelete: (row) => removeRef.current(row),
    }),
    [],
  );
  const startCreate = () => {
    setEditing(null);
    setDialogOpen(true);
  };
  return { dialogOpen, setDialogOpen, editing, startCreate, actions };
}

export interface LedgerToolbarProps {
  searchLabel: string;
  search: string;
  onSearchChange: (search: string) => void;
  queryLabel: string;
  onQuery: () => void;
  createLabel: string;
  onCreate: () => void;
  /** Filters of the ledger's own, between the search and the query button. */
  children?: ReactNode;
}

export function LedgerToolbar({ searchLabel, search, onSearchChange, queryLabel, onQuery, createLabel, onCreate, children }: LedgerToolbarProps) {
  return (
    <div className="flex w-full flex-wrap items-end gap-2">
      <Input className="w-60" aria-label={searchLabel} placeholder={searchLabel} value={search} onChange={(e) => onSearchChange(e.target.value)} />
      {children}
      <Button size="sm" variant="outline" onClick={onQuery}>
        {queryLabel}
      </Button>
      <Button size="sm" className="ml-auto" onClick={onCreate}>
        <Plus className="size-4" aria-hidden />
        {createLabel}
      </Button>
    </div>
  );
}
