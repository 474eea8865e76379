import { Download, Loader2, Plus } from 'lucide-react';
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { TYPE_PAGE_SIZE } from './auxiliaryApi';
import { typeColumns, type TypeRow } from './auxiliaryColumns';
import { useAuxiliaryTypes, type AuxiliaryTypes } from './useAuxiliaryTypes';

const fieldClass = 'flex flex-col gap-1.5 text-sm text-default-600';

/** The auxiliary types (dimensions such as department, employee, customer): list, dialog, delete, export. */
export function AuxiliaryTypesPage() {
  const { t } = useTranslation('settings');
  const types = useAuxiliaryTypes();
  const rows: TypeRow[] = types.rows.map((r) => ({ ...r, id: String(r.typeId) }));
  const columns = typeColumns(t, { onEdit: (row) => void types.openEdit(row), onDelete: types.handleDelete, deleting: types.deleting });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('auxiliaryTypes.title')}
        description={t('auxiliaryTypes.description')}
        actions={
          <>
            <Button variant="outline" size="sm" disabled={types.exporting} onClick={() => void types.exportAll()}>
              {types.exporting ? <Loader2 className="size-4 animate-spin" aria-hidden /> : <Download className="size-4" aria-hidden />}
              {t('common.export')}
            </Button>
            <Button size="sm" onClick={types.openAdd}>
              <Plus className="size-4" aria-hidden />
              {t('auxiliaryTypes.addType')}
            </Button>
          </>
        }
      />
      <section className="rounded-2xl border border-default-200 bg-content1 p-4">
        <DataTable
          columns={columns}
          rows={rows}
          loading={types.loading}
          ariaLabel={t('auxiliaryTypes.tableAriaLabel')}
          emptyText={t('auxiliaryTypes.empty')}
          page={types.page}
          pageSize={TYPE_PAGE_SIZE}
          total={types.total}
          onPageChange={types.setPage}
          toolbar={
            <div className="flex flex-wrap items-end gap-3">
              <label className={fieldClass}>
                {t('auxiliaryTypes.filter.typeName')}
                <Input className="h-8 w-48 text-xs" value={types.filter.typeName} placeholder={t('auxiliaryTypes.filter.typeNamePlaceholder')} onChange={(e) => types.setFilter({ typeName: e.target.value })} />
              </label>
              <label className={fieldClass}>
                {t('auxiliaryTypes.filter.typeCode')}
                <Input className="h-8 w-48 text-xs" value={types.filter.typeCode} placeholder={t('auxiliaryTypes.filter.typeCodePlaceholder')} onChange={(e) => types.setFilter({ typeCode: e.target.value })} />
              </label>
              <Button size="sm" onClick={types.search}>
                {t('common.search')}
              </Button>
              <Button size="sm" variant="outline" onClick={types.reset}>
                {t('common.reset')}
              </Button>
            </div>
          }
        />
      </section>
      <TypeDialog types={types} />
    </div>
  );
}

function TypeDialog({ types }: { types: AuxiliaryTypes }) {
  const { t } = useTranslation('settings');
  const ids = { name: useId(), code: useId() };
  const form = types.form;
  return (
    <Dialog open={form !== null} onOpenChange={(open) => !open && types.setForm(null)}>
      <DialogContent className="max-w-md" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(form?.typeId === null ? 'auxiliaryTypes.modal.addTitle' : 'auxiliaryTypes.modal.editTitle')}</DialogTitle>
        </DialogHeader>
        {form && (
          <div className="flex flex-col gap-4">
            <div className={fieldClass}>
              <label htmlFor={ids.name}>
                {t('auxiliaryTypes.filter.typeName')} <span className="text-danger">*</span>
              </label>
              <Input id={ids.name} required value={form.typeName} placeholder={t('auxiliaryTypes.modal.typeNamePlaceholder')} onChange={(e) => types.setForm({ ...form, typeName: e.target.value })} />
            </div>
            <div className={fieldClass}>
              <label htmlFor={ids.code}>
                {t('auxiliaryTypes.filter.typeCode')} <span className="text-danger">*</span>
              </label>
              <Input id={ids.code} required value={form.typeCode} placeholder={t('auxiliaryTypes.modal.typeCodePlaceholder')} onChange={(e) => types.setForm({ ...form, typeCode: e.target.value })} />
            </div>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => types.setForm(null)}>
            {t('common.cancel')}
          </Button>
          <Button disabled={types.saving} onClick={types.submit}>
            {types.saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
