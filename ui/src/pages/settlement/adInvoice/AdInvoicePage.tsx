import { Plus } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { INVOICE_STATUSES, type AdInvoice } from '../ledgerApi';
import { LEDGER_PAGE_SIZE } from '../useLedgerList';
import { adInvoiceColumns } from './adInvoiceColumns';
import { AdInvoiceDialog } from './AdInvoiceDialog';
import { useAdInvoices } from './useAdInvoices';

/** Amazon advertising bills kept by hand: a searchable paged list with a create/edit dialog. */
export function AdInvoicePage() {
  const { t } = useTranslation('settlement');
  const list = useAdInvoices();
  const [dialogOpen, setDialogOpen] = useState(false);
  const [editing, setEditing] = useState<AdInvoice | null>(null);
  const statusId = useId();

  const columns = adInvoiceColumns(t, {
    onEdit: (invoice) => {
      setEditing(invoice);
      setDialogOpen(true);
    },
    onDelete: (invoice) => list.remove(invoice.id, t('adInvoices.confirmDelete', { number: invoice.invoiceNumber })),
    deleting: list.pending,
  });

  const toolbar = (
    <div className="flex w-full flex-wrap items-end gap-2">
      <Input
        className="w-60"
        aria-label={t('adInvoices.searchPlaceholder')}
        placeholder={t('adInvoices.searchPlaceholder')}
        value={list.search}
        onChange={(e) => list.setSearch(e.target.value)}
      />
      <label htmlFor={statusId} className="sr-only">
        {t('adInvoices.statusFilter')}
      </label>
      <select
        id={statusId}
        value={list.status}
        onChange={(e) => list.setStatus(e.target.value)}
        className="h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground"
      >
        <option value="">{t('adInvoices.statusFilter')}</option>
        {INVOICE_STATUSES.map((s) => (
          <option key={s} value={s}>
            {t(`adInvoices.status.${s}`)}
          </option>
        ))}
      </select>
      <Button size="sm" variant="outline" onClick={list.query}>
        {t('query')}
      </Button>
      <Button
        size="sm"
        className="ml-auto"
        onClick={() => {
          setEditing(null);
          setDialogOpen(true);
        }}
      >
        <Plus className="size-4" aria-hidden />
        {t('adInvoices.form.createTitle')}
      </Button>
    </div>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('adInvoices.title')} description={t('adInvoices.description')} />
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <DataTable
          columns={columns}
          rows={list.rows}
          loading={list.loading}
          emptyText={t('adInvoices.empty')}
          ariaLabel={t('adInvoices.title')}
          toolbar={toolbar}
          page={list.page}
          pageSize={LEDGER_PAGE_SIZE}
          total={list.total}
          onPageChange={list.setPage}
        />
      </section>
      <AdInvoiceDialog editing={editing} open={dialogOpen} onOpenChange={setDialogOpen} saving={list.pending} onSave={list.save} />
    </div>
  );
}
