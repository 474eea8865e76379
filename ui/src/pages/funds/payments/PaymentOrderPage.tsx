import { useMemo, useState } from 'react';
import { useLocation } from 'react-router';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showError } from '@/components/feedback/toasts';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { DateField } from '@/components/dateField/DateField';
import { useStoredWord } from '@/core/i18n/storedWords';
import { documentOpeningOf } from '@/pages/accounting/vouchers/documentLink';
import { OrderDetail } from './FormDetail';
import { paymentFormColumns, type PaymentRowActions } from './paymentColumns';
import { PayMethodFilter, StatusTabs, VoidDialog } from './paymentParts';
import { PayDialog } from './PayChoices';
import type { PaymentForm } from './paymentsApi';
import { PAYMENT_PAGE_SIZE, usePaymentForms } from './usePaymentForms';

type RowDialog = { kind: 'pay' | 'void'; form: PaymentForm } | null;

/** The payer's view of the payment forms: opens on those waiting for payment, pays or voids them. */
export function PaymentOrderPage() {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  // Opened from a voucher: every status, searched for the payment's number.
  const location = useLocation();
  const [opening] = useState(() => documentOpeningOf(location.state, 'payment'));
  const forms = usePaymentForms(opening ? '' : '1', opening ? { search: opening.ref, searchtype: 'order' } : {});
  const [rowDialog, setRowDialog] = useState<RowDialog>(null);
  const [detailId, setDetailId] = useState<string | null>(null);
  const { filters } = forms;
  const closeRow = () => setRowDialog(null);

  const selection = () => {
    const ids = [...forms.selected];
    if (ids.length === 0) showError(null, t('payment.toast.selectAtLeastOne'));
    return ids;
  };

  const actions = useMemo<PaymentRowActions>(
    () => ({
      pay: (form) => setRowDialog({ kind: 'pay', form }),
      void: (form) => setRowDialog({ kind: 'void', form }),
      detail: (form) => setDetailId(form.id),
    }),
    [],
  );
  // Kept between renders: a table given new cell functions redraws every cell, and a click on its way to a row's button can miss it.
  const columns = useMemo(() => paymentFormColumns(t, 'payment', word, actions), [t, word, actions]);

  const toolbar = (
    <div className="flex w-full flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <PayMethodFilter prefix="payment" methods={forms.methods} value={filters.paymethod ?? ''} onChange={(paymethod) => forms.setFilters({ paymethod })} />
        <DateField className="w-40" aria-label={t('common.filters.fromDate')} value={filters.fromDate ?? ''} onChange={(value) => forms.setFilters({ fromDate: value })} />
        <DateField className="w-40" aria-label={t('common.filters.toDate')} value={filters.toDate ?? ''} onChange={(value) => forms.setFilters({ toDate: value })} />
        <Input
          className="w-48"
          aria-label={t('payment.filters.searchAria')}
          placeholder={t('payment.filters.searchPlaceholder')}
          value={filters.search ?? ''}
          onChange={(e) => forms.setFilters({ search: e.target.value, searchtype: 'order' })}
        />
        <Button variant="ghost" onClick={() => forms.setFilters({ paymethod: '', search: '', fromDate: '', toDate: '' })}>
          {t('common.reset')}
        </Button>
      </div>
      {forms.tab === '1' && (
        <div className="flex gap-2">
          <Button
            size="sm"
            disabled={forms.pending}
            onClick={() => {
              const ids = selection();
              if (ids.length > 0) forms.run({ kind: 'pay', ids }, t('payment.toast.batchPaySuccess'));
            }}
          >
            {t('payment.actions.pay')}
          </Button>
          <Button
            size="sm"
            disabled={forms.pending}
            onClick={() => {
              const ids = selection();
              if (ids.length > 0 && confirmAction(t('payment.confirmDialog.void'))) forms.run({ kind: 'sendBack', ids }, t('payment.toast.batchVoidSuccess'));
            }}
          >
            {t('payment.actions.void')}
          </Button>
        </div>
      )}
    </div>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('payment.title')} description={t('payment.description')} />
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <StatusTabs
          tabs={[
            { key: '1', label: t('payment.tabs.pending') },
            { key: '2', label: t('payment.tabs.completed') },
            { key: '', label: t('payment.tabs.all') },
          ]}
          value={forms.tab}
          onChange={forms.setTab}
          label={t('payment.statusTab')}
        />
        <DataTable
          columns={columns}
          rows={forms.rows}
          loading={forms.loading}
          emptyText={t('payment.empty')}
          ariaLabel={t('payment.ariaLabel')}
          selectionMode="multiple"
          selectedKeys={forms.selected}
          onSelectionChange={forms.setSelected}
          selectLabel={t('payment.selectRow')}
          toolbar={toolbar}
          page={forms.page}
          pageSize={PAYMENT_PAGE_SIZE}
          total={forms.total}
          onPageChange={forms.setPage}
        />
      </section>
      <PayDialog
        prefix="payment"
        form={rowDialog?.kind === 'pay' ? rowDialog.form : null}
        pending={forms.pending}
        onClose={closeRow}
        onConfirm={(form, choice) => forms.run({ kind: 'pay', ids: [form.id], choice }, t('payment.toast.paySuccess'), closeRow)}
      />
      <VoidDialog
        prefix="payment"
        confirmLabel={t('common.void')}
        form={rowDialog?.kind === 'void' ? rowDialog.form : null}
        pending={forms.pending}
        onClose={closeRow}
        onConfirm={(form) => forms.run({ kind: 'sendBack', ids: [form.id] }, t('payment.toast.voidSuccess'), closeRow)}
      />
      <OrderDetail id={detailId} onClose={() => setDetailId(null)} />
    </div>
  );
}
