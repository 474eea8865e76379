import { Loader2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';

/** An income/expense item as the service lists it; built-in ones (`issys`) are never edited here. */
export interface EditableFeeItem {
  id: string;
  name: string;
  issys: boolean;
}

export interface FeeItemsEditorLabels {
  addFeeType: string;
  empty: string;
  loading: string;
  colName: string;
  colActions: string;
  nameAria: string;
  namePlaceholder: string;
  save: string;
  cancel: string;
  edit: string;
  delete: string;
  unsavedRecord: string;
  nameRequired: string;
  modifySuccess: string;
  addSuccess: string;
  deleteSuccess: string;
  /** Shown when a failure brings no message of its own. */
  saveFailed?: string;
  deleteFailed?: string;
}

export interface FeeItemCalls {
  /** Resolves to the new item's id. */
  add: (name: string) => Promise<string>;
  rename: (id: string, name: string) => Promise<unknown>;
  remove: (id: string) => Promise<unknown>;
}

export interface FeeItemsEditorProps {
  /** The service's list, undefined until it arrives; rows start again from it whenever it changes. */
  items: EditableFeeItem[] | undefined;
  loading: boolean;
  labels: FeeItemsEditorLabels;
  calls: FeeItemCalls;
  /** After every stored change, so the pages' item lists are read again. */
  onChanged: () => unknown;
}

interface Row {
  /** '' for a row not saved yet. */
  id: string;
  name: string;
  editing: boolean;
  edited: string;
}

/** The user's own fee items (built-in ones are not shown): add, rename and remove, several rows in edit at once. */
export function FeeItemsEditor({ items, loading, labels, calls, onChanged }: FeeItemsEditorProps) {
  const [rows, setRows] = useState<Row[]>([]);
  useEffect(() => {
    if (items) setRows(items.filter((i) => !i.issys).map((i) => ({ id: i.id, name: i.name, editing: false, edited: i.name })));
  }, [items]);

  const change = (index: number, patch: Partial<Row>) => setRows((all) => all.map((r, i) => (i === index ? { ...r, ...patch } : r)));

  const handleAdd = () => {
    if (rows.some((r) => !r.id)) return void showError(null, labels.unsavedRecord);
    setRows((all) => [...all, { id: '', name: '', editing: true, edited: '' }]);
  };
  const handleCancel = (index: number) =>
    setRows((all) => (all[index].id ? all.map((r, i) => (i === index ? { ...r, editing: false, edited: r.name } : r)) : all.filter((_, i) => i !== index)));
  const handleSave = async (index: number) => {
    const row = rows[index];
    const name = row.edited.trim();
    if (!name) return void showError(null, labels.nameRequired);
    try {
      if (row.id) {
        await calls.rename(row.id, name);
        showSuccess(labels.modifySuccess);
        change(index, { name, edited: name, editing: false });
      } else {
        const id = await calls.add(name);
        showSuccess(labels.addSuccess);
        change(index, { id, name, edited: name, editing: false });
      }
      await onChanged();
    } catch (error) {
      showError(error, labels.saveFailed);
    }
  };
  const handleDelete = async (index: number) => {
    try {
      await calls.remove(rows[index].id);
      showSuccess(labels.deleteSuccess);
      setRows((all) => all.filter((_, i) => i !== index));
      await onChanged();
    } catch (error) {
      showError(error, labels.deleteFailed);
    }
  };

  return (
    <div className="flex flex-col gap-3">
      <div>
        <Button size="sm" variant="outline" onClick={handleAdd}>
          {labels.addFeeType}
        </Button>
      </div>
      {loading ? (
        <p role="status" className="flex items-center gap-2 text-sm text-default-500">
          <Loader2 className="size-4 animate-spin" aria-hidden />
          {labels.loading}
        </p>
      ) : rows.length === 0 ? (
        <p className="text-sm text-default-500">{labels.empty}</p>
      ) : (
        <table className="w-full text-sm">
          <thead className="text-left text-xs text-default-500">
            <tr>
              <th className="py-1 font-medium">{labels.colName}</th>
              <th className="py-1 font-medium">{labels.colActions}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row, i) => (
              <tr key={row.id || `new-${i}`} className="border-t border-divider">
                <td className="py-1.5 pr-2">
                  {row.editing ? (
                    <Input
                      aria-label={labels.nameAria}
                      placeholder={labels.namePlaceholder}
                      value={row.edited}
                      onChange={(e) => change(i, { edited: e.target.value })}
                      className="h-8"
                    />
                  ) : (
                    row.name
                  )}
                </td>
                <td className="flex gap-1 py-1.5">
                  {row.editing ? (
                    <>
                      <Button size="sm" variant="link" onClick={() => void handleSave(i)}>
                        {labels.save}
                      </Button>
                      <Button size="sm" variant="link" onClick={() => handleCancel(i)}>
                        {labels.cancel}
                      </Button>
                    </>
                  ) : (
                    <>
                      <Button size="sm" variant="link" onClick={() => change(i, { editing: true, edited: row.name })}>
                        {labels.edit}
                      </Button>
                      <Button size="sm" variant="link" className="text-danger" onClick={() => void handleDelete(i)}>
                        {labels.delete}
                      </Button>
                    </>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
