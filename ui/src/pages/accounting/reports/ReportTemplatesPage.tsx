import { CheckCircle2, Pencil, Plus, Search, Trash2 } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { Input } from '@/components/ui/Input';
import { itemColumns, type ItemRow } from './itemColumns';
import { ItemDialog } from './ItemDialog';
import { itemFormOf, newItemForm } from './itemForm';
import type { ItemForm, ReportTemplateRecord } from './reportApi';
import { TemplateDialog } from './TemplateDialog';
import { matchesTemplateSearch, templateTypeLabel } from './templateLabels';
import { useReportTemplates } from './useReportTemplates';

/** Templates on the left, the selected template's items on the right, each with its dialog. */
export function ReportTemplatesPage() {
  const { t } = useTranslation('ledger');
  const data = useReportTemplates();
  const [search, setSearch] = useState('');
  const [templateDialog, setTemplateDialog] = useState<{ editing: ReportTemplateRecord | null } | null>(null);
  const [itemDialog, setItemDialog] = useState<ItemForm | null>(null);

  const shown = data.templates.filter((tpl) => matchesTemplateSearch(tpl.templateName, search));
  const rows: ItemRow[] = useMemo(() => data.items.map((item, index) => ({ ...item, id: String(item.itemId ?? `row-${index}`) })), [data.items]);

  const handleNewItem = () => {
    if (!data.selected) return void showError(null, t('templates.validateSelectTemplateFirst'));
    setItemDialog(newItemForm(data.selectedId));
  };
  const handleEditItem = async (row: ItemRow) => {
    const detail = await data.itemDetail(String(row.itemId ?? ''));
    if (detail) setItemDialog(itemFormOf(detail, data.selectedId));
  };
  const columns = itemColumns(t, (row) => void handleEditItem(row), (row) => data.removeItem(String(row.itemId ?? '')));

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('templates.title')} description={t('templates.description')} />
      <div className="grid gap-4 lg:grid-cols-[280px_minmax(0,1fr)]">
        <section className="flex flex-col gap-3 rounded-2xl border border-divider bg-content1 p-4">
          <div className="relative">
            <Search className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-default-400" aria-hidden />
            <Input className="pl-8" value={search} placeholder={t('templates.searchPlaceholder')} aria-label={t('templates.searchPlaceholder')} onChange={(e) => setSearch(e.target.value)} />
          </div>
          <Button onClick={() => setTemplateDialog({ editing: null })}>
            <Plus className="size-4" aria-hidden />
            {t('templates.newTemplate')}
          </Button>
          {data.loadingTemplates ? (
            <div className="flex justify-center py-6">
              <Spinner className="size-5" />
            </div>
          ) : shown.length === 0 ? (
            <p className="py-6 text-center text-sm text-default-500">{t('templates.emptyTemplates')}</p>
          ) : (
            <ul className="flex flex-col gap-1">
              {shown.map((tpl) => {
                const id = String(tpl.templateId ?? '');
                const active = id === data.selectedId;
                return (
                  <li key={id}>
                    <div className={cn('group flex items-center gap-1 rounded-xl px-3 py-2', active ? 'bg-primary/10' : 'hover:bg-default-100')}>
                      <button type="button" aria-current={active || undefined} className="min-w-0 flex-1 text-left" onClick={() => data.select(id)}>
                        <span className={cn('block truncate text-sm', active && 'font-medium text-primary')}>{tpl.templateName}</span>
                        <span className="block truncate text-xs text-default-500">{templateTypeLabel(t, tpl.templateType)}</span>
                      </button>
                      <Button size="icon" variant="ghost" className="size-7" aria-label={t('templates.editTemplateAria')} onClick={() => setTemplateDialog({ editing: tpl })}>
                        <Pencil className="size-3.5" aria-hidden />
                      </Button>
                      <Button size="icon" variant="ghost" className="size-7 text-danger" aria-label={t('templates.deleteTemplateAria')} onClick={() => data.removeTemplate(id)}>
                        <Trash2 className="size-3.5" aria-hidden />
                      </Button>
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
        </section>
        <section className="flex min-w-0 flex-col gap-3 rounded-2xl border border-divider bg-content1 p-4">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <h2 className="text-base font-semibold">
              {data.selected?.templateName ? t('templates.itemListTitleWithName', { name: data.selected.templateName }) : t('templates.itemListTitle')}
            </h2>
            <div className="flex gap-2">
              <Button size="sm" onClick={handleNewItem}>
                <Plus className="size-4" aria-hidden />
                {t('templates.addItem')}
              </Button>
              <Button size="sm" variant="outline" disabled={data.validating} onClick={data.validate}>
                <CheckCircle2 className="size-4" aria-hidden />
                {t('templates.validate')}
              </Button>
            </div>
          </div>
          <DataTable
            columns={columns}
            rows={data.selected ? rows : []}
            loading={data.loadingItems}
            ariaLabel={t('templates.itemsAriaLabel')}
            emptyText={t(data.selected ? 'templates.emptyItemsNoItem' : 'templates.emptyItemsNoTemplate')}
          />
        </section>
      </div>
      <TemplateDialog data={data} editing={templateDialog?.editing ?? null} open={templateDialog !== null} onOpenChange={(open) => !open && setTemplateDialog(null)} />
      <ItemDialog data={data} initial={itemDialog ?? newItemForm(data.selectedId)} open={itemDialog !== null} onOpenChange={(open) => !open && setItemDialog(null)} />
    </div>
  );
}
