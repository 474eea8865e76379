import { Download, Loader2, Plus } from 'lucide-react';
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { AuxiliaryItemPicker } from '@/components/pickers/AuxiliaryItemPicker';
import { AuxiliaryTypePicker } from '@/components/pickers/AuxiliaryTypePicker';
import { SubjectPicker } from '@/components/pickers/SubjectPicker';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { DateField } from '@/components/dateField/DateField';
import { ENTRY_PAGE_SIZE, type EntryFilter } from './entriesApi';
import { entryColumns, type EntryRow } from './entryColumns';
import { withAuxiliaryType } from './entryForm';
import { useEntries, type Entries } from './useEntries';

const fieldClass = 'flex flex-col gap-1.5 text-sm text-default-600';

/** Voucher entry lines one at a time: the only place an entry's auxiliary tag is set. */
export function EntriesPage() {
  const { t } = useTranslation('vouchers');
  const entries = useEntries();
  const rows: EntryRow[] = entries.rows.map((r) => ({ ...r, id: String(r.entryId) }));
  const columns = entryColumns(t, { onEdit: (row) => void entries.openEdit(row), onDelete: entries.handleDelete, deleting: entries.deleting });
  const filterField = (key: keyof EntryFilter, label: string, placeholder?: string, type = 'text') => (
    <label className={fieldClass}>
      {label}
      <Input className="h-8 w-36 text-xs" type={type} value={entries.edited[key]} placeholder={placeholder} onChange={(e) => entries.editFilter({ [key]: e.target.value })} />
    </label>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('entries.title')} description={t('entries.description')} />
      <section className="flex flex-col gap-4 rounded-2xl border border-default-200 bg-content1 p-4">
        <div className="flex flex-wrap items-end gap-3">
          {filterField('voucherId', t('entries.voucherId'), t('entries.voucherIdPlaceholder'))}
          {filterField('entryNo', t('entries.entryNo'), t('entries.entryNoPlaceholder'))}
          {filterField('debitAmount', t('entries.debitAmount'))}
          {filterField('creditAmount', t('entries.creditAmount'))}
          {filterField('summary', t('entries.summary'), t('entries.summaryPlaceholder'))}
          {filterField('createdTime', t('entries.createdTime'), undefined, 'date')}
          <Button size="sm" onClick={entries.search}>
            {t('common.search')}
          </Button>
          <Button size="sm" variant="outline" onClick={entries.reset}>
            {t('common.reset')}
          </Button>
        </div>
        <DataTable
          columns={columns}
          rows={rows}
          loading={entries.loading}
          ariaLabel={t('entries.ariaLabel')}
          page={entries.page}
          pageSize={ENTRY_PAGE_SIZE}
          total={entries.total}
          onPageChange={entries.setPage}
          toolbar={
            <div className="flex gap-2">
              <Button size="sm" onClick={entries.openAdd}>
                <Plus className="size-4" aria-hidden />
                {t('common.add')}
              </Button>
              <Button size="sm" variant="outline" disabled={entries.exporting} onClick={() => void entries.exportEntries()}>
                {entries.exporting ? <Loader2 className="size-4 animate-spin" aria-hidden /> : <Download className="size-4" aria-hidden />}
                {t('common.export')}
              </Button>
            </div>
          }
        />
      </section>
      <EntryDialog entries={entries} />
    </div>
  );
}

function EntryDialog({ entries }: { entries: Entries }) {
  const { t } = useTranslation('vouchers');
  const ids = { voucher: useId(), no: useId(), debit: useId(), credit: useId(), summary: useId(), date: useId() };
  const form = entries.form;
  const edit = (change: Partial<NonNullable<typeof form>>) => form && entries.setForm({ ...form, ...change });
  return (
    <Dialog open={form !== null} onOpenChange={(open) => !open && entries.setForm(null)}>
      <DialogContent className="max-w-2xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(form?.entryId === null ? 'entries.modalAddTitle' : 'entries.modalEditTitle')}</DialogTitle>
        </DialogHeader>
        {form && (
          <div className="grid grid-cols-2 gap-4">
            <div className={fieldClass}>
              <label htmlFor={ids.voucher}>
                {t('entries.voucherId')} <span className="text-danger">*</span>
              </label>
              <Input id={ids.voucher} required value={form.voucherId} placeholder={t('entries.voucherIdPlaceholder')} onChange={(e) => edit({ voucherId: e.target.value })} />
            </div>
            <div className={fieldClass}>
              <label htmlFor={ids.no}>
                {t('entries.entryNo')} <span className="text-danger">*</span>
              </label>
              <Input id={ids.no} required type="number" value={form.entryNo} placeholder={t('entries.entryNoPlaceholder')} onChange={(e) => edit({ entryNo: e.target.value })} />
            </div>
            <SubjectPicker className="col-span-2" value={form.subjectId} onChange={(id) => edit({ subjectId: id })} />
            <div className={fieldClass}>
              <label htmlFor={ids.debit}>{t('entries.debitAmount')}</label>
              <Input id={ids.debit} type="number" inputMode="decimal" value={form.debitAmount} onChange={(e) => edit({ debitAmount: e.target.value })} />
            </div>
            <div className={fieldClass}>
              <label htmlFor={ids.credit}>{t('entries.creditAmount')}</label>
              <Input id={ids.credit} type="number" inputMode="decimal" value={form.creditAmount} onChange={(e) => edit({ creditAmount: e.target.value })} />
            </div>
            <div className={`${fieldClass} col-span-2`}>
              <label htmlFor={ids.summary}>{t('entries.summary')}</label>
              <Input id={ids.summary} value={form.summary} placeholder={t('entries.summaryPlaceholder')} onChange={(e) => edit({ summary: e.target.value })} />
            </div>
            <AuxiliaryTypePicker value={form.auxiliaryType} onChange={(id) => entries.setForm(withAuxiliaryType(form, id))} />
            <AuxiliaryItemPicker typeId={form.auxiliaryType} value={form.auxiliaryId} onChange={(id) => edit({ auxiliaryId: id })} />
            <div className={fieldClass}>
              <label htmlFor={ids.date}>{t('entries.createdTime')}</label>
              <DateField id={ids.date} value={form.createdTime} onChange={(value) => edit({ createdTime: value })} />
            </div>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => entries.setForm(null)}>
            {t('common.cancel')}
          </Button>
          <Button disabled={entries.saving} onClick={entries.submit}>
            {entries.saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
