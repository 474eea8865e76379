import { Download, Loader2, Plus } from 'lucide-react';
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { AuxiliaryTypePicker } from '@/components/pickers/AuxiliaryTypePicker';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { DateField } from '@/components/dateField/DateField';
import { ITEM_PAGE_SIZE } from './auxiliaryApi';
import { itemColumns, type ItemRow } from './auxiliaryColumns';
import { useAuxiliaryItems, type AuxiliaryItems } from './useAuxiliaryItems';

const fieldClass = 'flex flex-col gap-1.5 text-sm text-default-600';
const selectClass = 'h-8 rounded-lg border border-divider bg-content1 px-2 text-xs text-foreground';

/** The items of one auxiliary type at a time: the type is chosen first, then its items are listed and kept. */
export function AuxiliaryItemsPage() {
  const { t } = useTranslation('settings');
  const items = useAuxiliaryItems();
  const statusId = useId();
  const rows: ItemRow[] = items.rows.map((r) => ({ ...r, id: String(r.itemId) }));
  const columns = itemColumns(t, { onEdit: (row) => void items.openEdit(row), onDelete: items.handleDelete, deleting: items.deleting });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('auxiliaryItems.title')}
        description={t('auxiliaryItems.description')}
        actions={
          <>
            <Button variant="outline" size="sm" disabled={items.exporting} onClick={() => void items.exportItems()}>
              {items.exporting ? <Loader2 className="size-4 animate-spin" aria-hidden /> : <Download className="size-4" aria-hidden />}
              {t('common.export')}
            </Button>
            <Button size="sm" disabled={items.typeId === null} onClick={items.openAdd}>
              <Plus className="size-4" aria-hidden />
              {t('auxiliaryItems.addItem')}
            </Button>
          </>
        }
      />
      <section className="flex flex-col gap-4 rounded-2xl border border-default-200 bg-content1 p-4">
        <div className="flex flex-wrap items-end gap-3">
          <AuxiliaryTypePicker size="sm" className="w-56" label={t('auxiliaryItems.filter.auxiliaryType')} value={items.typeId} onChange={(id) => items.setTypeId(id)} />
          <label className={fieldClass}>
            {t('auxiliaryItems.filter.itemCode')}
            <Input className="h-8 w-40 text-xs" value={items.filter.itemCode} placeholder={t('auxiliaryItems.filter.itemCodePlaceholder')} onChange={(e) => items.setFilter({ itemCode: e.target.value })} />
          </label>
          <label className={fieldClass}>
            {t('auxiliaryItems.filter.itemName')}
            <Input className="h-8 w-40 text-xs" value={items.filter.itemName} placeholder={t('auxiliaryItems.filter.itemNamePlaceholder')} onChange={(e) => items.setFilter({ itemName: e.target.value })} />
          </label>
          <div className={fieldClass}>
            <label htmlFor={statusId}>{t('auxiliaryItems.filter.status')}</label>
            <select id={statusId} className={selectClass} value={items.filter.status} onChange={(e) => items.setFilter({ status: e.target.value })}>
              <option value="">{t('common.all')}</option>
              <option value="1">{t('dict.status.1')}</option>
              <option value="0">{t('dict.status.0')}</option>
            </select>
          </div>
          <Button size="sm" onClick={items.search}>
            {t('common.search')}
          </Button>
          <Button size="sm" variant="outline" onClick={items.reset}>
            {t('common.reset')}
          </Button>
        </div>
        {items.typeId === null ? (
          <div className="flex h-40 items-center justify-center rounded-xl border border-dashed border-default-300 text-sm text-default-500">
            {t('auxiliaryItems.selectTypeHint')}
          </div>
        ) : (
          <DataTable
            columns={columns}
            rows={rows}
            loading={items.loading}
            ariaLabel={t('auxiliaryItems.tableAriaLabel')}
            emptyText={t('auxiliaryItems.empty')}
            page={items.page}
            pageSize={ITEM_PAGE_SIZE}
            total={items.total}
            onPageChange={items.setPage}
          />
        )}
      </section>
      <ItemDialog items={items} />
    </div>
  );
}

function ItemDialog({ items }: { items: AuxiliaryItems }) {
  const { t } = useTranslation('settings');
  const ids = { code: useId(), name: useId(), date: useId() };
  const form = items.form;
  return (
    <Dialog open={form !== null} onOpenChange={(open) => !open && items.setForm(null)}>
      <DialogContent className="max-w-md" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(form?.itemId === null ? 'auxiliaryItems.modal.addTitle' : 'auxiliaryItems.modal.editTitle')}</DialogTitle>
        </DialogHeader>
        {form && (
          <div className="flex flex-col gap-4">
            <AuxiliaryTypePicker isRequired label={t('auxiliaryItems.modal.auxiliaryType')} value={form.typeId} onChange={(id) => items.setForm({ ...form, typeId: id })} />
            <div className={fieldClass}>
              <label htmlFor={ids.code}>
                {t('auxiliaryItems.filter.itemCode')} <span className="text-danger">*</span>
              </label>
              <Input id={ids.code} required value={form.itemCode} placeholder={t('auxiliaryItems.filter.itemCodePlaceholder')} onChange={(e) => items.setForm({ ...form, itemCode: e.target.value })} />
            </div>
            <div className={fieldClass}>
              <label htmlFor={ids.name}>
                {t('auxiliaryItems.filter.itemName')} <span className="text-danger">*</span>
              </label>
              <Input id={ids.name} required value={form.itemName} placeholder={t('auxiliaryItems.filter.itemNamePlaceholder')} onChange={(e) => items.setForm({ ...form, itemName: e.target.value })} />
            </div>
            <fieldset className={fieldClass}>
              <legend className="mb-1.5">{t('auxiliaryItems.filter.status')}</legend>
              <div className="flex gap-4 text-foreground">
                {[1, 0].map((status) => (
                  <label key={status} className="flex items-center gap-1.5">
                    <input type="radio" name="auxiliary-item-status" checked={form.status === status} onChange={() => items.setForm({ ...form, status })} />
                    {t(`dict.status.${status}`)}
                  </label>
                ))}
              </div>
            </fieldset>
            <div className={fieldClass}>
              <label htmlFor={ids.date}>{t('auxiliaryItems.column.createdTime')}</label>
              <DateField id={ids.date} value={form.createdTime} onChange={(value) => items.setForm({ ...form, createdTime: value })} />
            </div>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => items.setForm(null)}>
            {t('common.cancel')}
          </Button>
          <Button disabled={items.saving} onClick={items.submit}>
            {items.saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
