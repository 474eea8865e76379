import type { ColumnDef } from '@tanstack/react-table';
import { Loader2, Plus, Trash2, Download } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { showError } from '@/components/feedback/toasts';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import { codeApi } from './codeApi';
import { CodeCell } from './CodeCell';
import { formOf, missingField, newForm, versionNoOf, type CodeForm, type CodeRecord } from './codeRecords';
import { OPTION_VALUES, type FieldConfig, type TableConfig } from './codeTables';
import { PAGE_SIZE, useCodeTable, type CodeTable } from './useCodeTable';

const selectClass = 'h-9 w-full rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';
const busy = (on: boolean) => on && <Loader2 className="size-4 animate-spin" aria-hidden />;

/** The one maintenance page of the coding engine, configured per table. */
export function CodeTablePage({ table }: { table: TableConfig }) {
  const { t } = useTranslation('code');
  const data = useCodeTable(table);
  const [editing, setEditing] = useState<{ id?: string; form: CodeForm } | null>(null);
  const [deleting, setDeleting] = useState<string[] | null>(null);
  const [rollingBack, setRollingBack] = useState<CodeRecord | null>(null);
  const entity = t(`${table.name}.entityName`);

  const openEdit = async (row: CodeRecord) => {
    let record: Record<string, unknown> = row;
    try {
      record = (await codeApi.detail(table.endpoint, row.id)) ?? row;
    } catch {
      // The row on screen is a good enough start when the detail cannot be read.
    }
    setEditing({ id: row.id, form: formOf(table, record) });
  };

  const columns = useMemo<ColumnDef<CodeRecord>[]>(() => {
    const shown = table.columns.map(
      (c): ColumnDef<CodeRecord> => ({
        id: c.key,
        accessorFn: (row) => row[c.key],
        header: t(c.label),
        meta: c.width ? { width: c.width } : undefined,
        cell: ({ row }) => <CodeCell column={c} value={row.original[c.key]} t={t} />,
      }),
    );
    if (table.recordedByService) return shown;
    const actions: ColumnDef<CodeRecord> = {
      id: 'actions',
      header: t('crud.actions'),
      meta: { width: table.rollback ? 220 : 140, pin: 'end' },
      cell: ({ row }) => (
        <div className="flex gap-1">
          <Button size="sm" variant="link" onClick={() => void openEdit(row.original)}>
            {t('crud.edit')}
          </Button>
          <Button size="sm" variant="link" className="text-danger" onClick={() => setDeleting([row.original.id])}>
            {t('crud.delete')}
          </Button>
          {table.rollback && (
            <Button size="sm" variant="link" className="text-warning" onClick={() => setRollingBack(row.original)}>
              {t('ruleVersion.rollback')}
            </Button>
          )}
        </div>
      ),
    };
    return [...shown, actions];
  }, [table, t]);

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t(`${table.name}.title`)} description={t(`${table.name}.description`)} />
      <section className="flex flex-wrap items-center gap-3 rounded-2xl border border-divider bg-content1 p-4" aria-label={t('crud.search')}>
        {table.filters.map((f) => {
          const label = t(f.label);
          return f.options ? (
            <select
              key={f.key}
              aria-label={label}
              className="h-9 w-48 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground"
              value={data.edited[f.key] ?? ''}
              onChange={(e) => data.setEdited({ ...data.edited, [f.key]: e.target.value })}
            >
              <option value="">{t('crud.selectPlaceholder', { label })}</option>
              {OPTION_VALUES[f.options].map((v) => (
                <option key={v} value={v}>
                  {t(`options.${f.options}.${v}`)}
                </option>
              ))}
            </select>
          ) : (
            <Input
              key={f.key}
              type="search"
              aria-label={label}
              className="w-48"
              placeholder={t('crud.inputPlaceholder', { label })}
              value={data.edited[f.key] ?? ''}
              onChange={(e) => data.setEdited({ ...data.edited, [f.key]: e.target.value })}
              onKeyDown={(e) => {
                if (e.key === 'Enter') data.search();
              }}
            />
          );
        })}
        <Button size="sm" onClick={data.search}>
          {t('crud.search')}
        </Button>
        <Button size="sm" variant="outline" onClick={data.reset}>
          {t('crud.reset')}
        </Button>
      </section>
      <section className="rounded-2xl border border-divider bg-content1 p-4">
        <DataTable
          columns={columns}
          rows={data.rows}
          loading={data.loading}
          emptyText={t('crud.noData')}
          ariaLabel={t(`${table.name}.title`)}
          selectionMode={table.recordedByService ? 'none' : 'multiple'}
          selectedKeys={data.selected}
          onSelectionChange={data.setSelected}
          page={data.page}
          pageSize={PAGE_SIZE}
          total={data.total}
          onPageChange={data.setPage}
          toolbar={
            <div className="flex w-full items-center gap-2">
              {!table.recordedByService && (
                <>
                  <Button size="sm" onClick={() => setEditing({ form: newForm(table) })}>
                    <Plus className="size-4" aria-hidden />
                    {t('crud.add')}
                  </Button>
                  <Button size="sm" variant="danger" disabled={data.selected.size === 0} onClick={() => setDeleting([...data.selected])}>
                    <Trash2 className="size-4" aria-hidden />
                    {t('crud.batchDelete')}
                  </Button>
                </>
              )}
              <Button size="sm" variant="outline" className="text-warning" disabled={data.exportPending} onClick={data.exportList}>
                {busy(data.exportPending) || <Download className="size-4" aria-hidden />}
                {t('crud.export')}
              </Button>
              {data.selected.size > 0 && <span className="ml-auto text-sm text-default-500">{t('crud.selectedCount', { count: data.selected.size })}</span>}
            </div>
          }
        />
      </section>
      <RecordDialog table={table} data={data} entity={entity} editing={editing} onClose={() => setEditing(null)} onChange={setEditing} />
      <Dialog open={deleting !== null && deleting.length > 0} onOpenChange={(open) => !open && setDeleting(null)}>
        <DialogContent className="max-w-md">
          <DialogHeader>
            <DialogTitle>{t('crud.deleteTitle')}</DialogTitle>
            <DialogDescription>{t('crud.deleteConfirm', { count: deleting?.length ?? 0, entity })}</DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" onClick={() => setDeleting(null)}>
              {t('crud.cancel')}
            </Button>
            <Button variant="danger" disabled={data.deletePending} onClick={() => deleting && data.deleteRecords(deleting, () => setDeleting(null))}>
              {busy(data.deletePending)}
              {t('crud.confirmDelete')}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <Dialog open={rollingBack !== null} onOpenChange={(open) => !open && setRollingBack(null)}>
        <DialogContent className="max-w-md">
          <DialogHeader>
            <DialogTitle>{t('ruleVersion.rollbackTitle')}</DialogTitle>
            <DialogDescription>
              {rollingBack && t('ruleVersion.rollbackConfirmMsg', { ruleCode: String(rollingBack.ruleCode ?? ''), versionNo: versionNoOf(rollingBack) })}
            </DialogDescription>
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" onClick={() => setRollingBack(null)}>
              {t('crud.cancel')}
            </Button>
            <Button
              className="bg-warning text-warning-foreground"
              disabled={data.rollbackPending}
              onClick={() => rollingBack && data.rollbackVersion(rollingBack.id, versionNoOf(rollingBack), () => setRollingBack(null))}
            >
              {busy(data.rollbackPending)}
              {t('ruleVersion.confirmRollback')}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}

interface RecordDialogProps {
  table: TableConfig;
  data: CodeTable;
  entity: string;
  editing: { id?: string; form: CodeForm } | null;
  onClose: () => void;
  onChange: (editing: { id?: string; form: CodeForm }) => void;
}

function RecordDialog({ table, data, entity, editing, onClose, onChange }: RecordDialogProps) {
  const { t } = useTranslation('code');
  const set = (key: string, value: string) => editing && onChange({ ...editing, form: { ...editing.form, [key]: value } });
  const handleSave = () => {
    if (!editing) return;
    const missing = missingField(table, editing.form);
    if (missing) return void showError(null, t('crud.fieldRequired', { label: t(missing.label) }));
    data.saveRecord(editing.id, editing.form, onClose);
  };
  const field = (f: FieldConfig) => {
    const label = t(f.label);
    const value = editing?.form[f.key] ?? '';
    const placeholder = f.placeholder ? t(f.placeholder) : undefined;
    const control =
      f.type === 'select' && f.options ? (
        <select aria-label={label} className={selectClass} value={value} onChange={(e) => set(f.key, e.target.value)}>
          <option value="">{t('crud.selectPlaceholder', { label })}</option>
          {OPTION_VALUES[f.options].map((v) => (
            <option key={v} value={v}>
              {t(`options.${f.options}.${v}`)}
            </option>
          ))}
        </select>
      ) : f.type === 'longText' ? (
        <Textarea aria-label={label} value={value} placeholder={placeholder} onChange={(e) => set(f.key, e.target.value)} />
      ) : (
        <Input aria-label={label} type={f.type === 'number' ? 'number' : 'text'} value={value} placeholder={placeholder} onChange={(e) => set(f.key, e.target.value)} />
      );
    return (
      <div key={f.key} className={`flex flex-col gap-1.5 text-sm text-default-600 ${f.type === 'longText' ? 'col-span-2' : ''}`}>
        <span>
          {f.required && <span className="text-danger">* </span>}
          {label}
        </span>
        {control}
      </div>
    );
  };
  return (
    <Dialog open={editing !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-h-[85vh] max-w-3xl overflow-y-auto" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(editing?.id ? 'crud.editTitle' : 'crud.addTitle', { entity })}</DialogTitle>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-4">{table.form.map(field)}</div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('crud.cancel')}
          </Button>
          <Button disabled={data.savePending} onClick={handleSave}>
            {busy(data.savePending)}
            {t('crud.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
