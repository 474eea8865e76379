import { useId, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { INVOICE_STATUSES, type AdInvoice } from '../ledgerApi';
import { LedgerToolbar, useLedgerEditing } from '../LedgerParts';
import { LEDGER_PAGE_SIZE } from '../useLedgerList';
import { adInvoiceColumns } from './adInvoiceColumns';
import { AdInvoiceDialog } from './AdInvoiceDialog';
import { useAdInvoices } from './useAdInvoices';

/** Amazon advertising bills kept by hand: a searchable paged list with a create/edit dialog. */
export function AdInvoicePage() {
  const { t } = useTranslation('settlement');
  const list = useAdInvoices();
  const statusId = useId();
  const editor = useLedgerEditing<AdInvoice>((invoice) => list.remove(invoice.id, t('adInvoices.confirmDelete', { number: invoice.invoiceNumber })));
  const columns = useMemo(() => adInvoiceColumns(t, editor.actions, list.pending), [t, editor.actions, list.pending]);

  const toolbar = (
    <LedgerToolbar
      searchLabel={t('adInvoices.searchPlaceholder')}
      search={list.search}
      onSearchChange={list.setSearch}
      queryLabel={t('query')}
      onQuery={list.query}
      createLabel={t('adInvoices.form.createTitle')}
      onCreate={editor.startCreate}
    >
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
    </LedgerToolbar>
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
      <AdInvoiceDialog editing={editor.editing} open={editor.dialogOpen} onOpenChange={editor.setDialogOpen} saving={list.pending} onSave={list.save} />
    </div>
  );
}
