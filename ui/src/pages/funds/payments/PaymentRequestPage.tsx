import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showError } from '@/components/feedback/toasts';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { DateField } from '@/components/dateField/DateField';
import { useStoredWord } from '@/core/i18n/storedWords';
import { RequestDetail } from './FormDetail';
import { paymentFormColumns, type PaymentRowActions } from './paymentColumns';
import { PayMethodFilter, selectClass, StatusTabs, VoidDialog } from './paymentParts';
import { PayDialog } from './PayChoices';
import { RequestEditDialog } from './RequestEditDialog';
import { draftOf, emptyDraft, type RequestDraft } from './requestForm';
import { paymentsApi, type PaymentForm } from './paymentsApi';
import { AuditDialog, BatchPayDialog, PayMethodDialog } from './RequestDialogs';
import { PAYMENT_PAGE_SIZE, usePaymentForms } from './usePaymentForms';

type RowDialog = { kind: 'audit' | 'pay' | 'void'; form: PaymentForm } | null;

/** Payment requests by status: review, pay, void and change the payment method, one by one or in bulk. */
export function PaymentRequestPage() {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  const forms = usePaymentForms('');
  const [rowDialog, setRowDialog] = useState<RowDialog>(null);
  const [batchPayIds, setBatchPayIds] = useState<string[] | null>(null);
  const [methodOpen, setMethodOpen] = useState(false);
  const [detailId, setDetailId] = useState<string | null>(null);
  const [editing, setEditing] = useState<{ draft: RequestDraft; title: string } | null>(null);
  const { filters } = forms;
  const closeRow = () => setRowDialog(null);

  const selection = () => {
    const ids = [...forms.selected];
    if (ids.length === 0) showError(null, t('paymentRequest.toast.selectAtLeastOne'));
    return ids;
  };
  const batch = (kind: 'approve' | 'sendBack', success: string, ask?: string) => {
    const ids = selection();
    if (ids.length === 0 || (ask && !confirmAction(ask))) return;
    forms.run({ kind, ids }, success);
  };

  const tabs = [
    { key: '', label: t('paymentRequest.tabs.all') },
    { key: '0', label: t('paymentRequest.tabs.pendingAudit') },
    { key: '1', label: t('paymentRequest.tabs.pendingPay') },
    { key: '2', label: t('paymentRequest.tabs.completed') },
    { key: '3', label: t('paymentRequest.tabs.rejected') },
  ];

  const actions = useMemo<PaymentRowActions>(
    () => ({
      audit: (form) => setRowDialog({ kind: 'audit', form }),
      edit: async (form) => {
        try {
          const detail = await paymentsApi.detail(form.id);
          setEditing({ draft: draftOf(detail, detail.form?.paymethodId ?? ''), title: t('paymentRequest.form.editTitle', { number: form.number ?? '' }) });
        } catch (error) {
          showError(error);
        }
      },
      pay: (form) => setRowDialog({ kind: 'pay', form }),
      void: (form) => setRowDialog({ kind: 'void', form }),
      detail: (form) => setDetailId(form.id),
    }),
    [t],
  );
  // Kept between renders: a table given new cell functions redraws every cell, and a click on its way to a row's button can miss it.
  const columns = useMemo(() => paymentFormColumns(t, 'paymentRequest', word, actions), [t, word, actions]);

  const toolbar = (
    <div className="flex w-full flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <PayMethodFilter prefix="paymentRequest" methods={forms.methods} value={filters.paymethod ?? ''} onChange={(paymethod) => forms.setFilters({ paymethod })} />
        <select
          aria-label={t('paymentRequest.filters.dateType')}
          className={selectClass}
          value={filters.dateType ?? '0'}
          onChange={(event) => forms.setFilters({ dateType: event.target.value })}
        >
          <option value="0">{t('paymentRequest.dateTypes.apply')}</option>
          <option value="1">{t('paymentRequest.dateTypes.estimatedPay')}</option>
          <option value="2">{t('paymentRequest.dateTypes.actualPay')}</option>
        </select>
        <DateField className="w-40" aria-label={t('common.filters.fromDate')} value={filters.fromDate ?? ''} onChange={(value) => forms.setFilters({ fromDate: value })} />
        <DateField className="w-40" aria-label={t('common.filters.toDate')} value={filters.toDate ?? ''} onChange={(value) => forms.setFilters({ toDate: value })} />
        <select
          aria-label={t('paymentRequest.filters.searchType')}
          className={selectClass}
          value={filters.searchtype ?? 'order'}
          onChange={(event) => forms.setFilters({ searchtype: event.target.value })}
        >
          <option value="order">{t('paymentRequest.filters.searchByNumber')}</option>
          <option value="purchase">{t('paymentRequest.filters.searchByLinked')}</option>
        </select>
        <Input
          className="w-44"
          aria-label={t('paymentRequest.filters.searchAria')}
          placeholder={t('paymentRequest.filters.searchPlaceholder')}
          value={filters.search ?? ''}
          onChange={(e) => forms.setFilters({ search: e.target.value })}
        />
        <Input
          className="w-40"
          aria-label={t('paymentRequest.filters.remarkAria')}
          placeholder={t('paymentRequest.filters.remarkPlaceholder')}
          value={filters.remark ?? ''}
          onChange={(e) => forms.setFilters({ remark: e.target.value })}
        />
        <Button variant="ghost" onClick={() => forms.setFilters({ paymethod: '', search: '', remark: '', fromDate: '', toDate: '' })}>
          {t('common.reset')}
        </Button>
      </div>
      {(forms.tab === '0' || forms.tab === '1') && (
        <div className="flex flex-wrap gap-2">
          {forms.tab === '0' ? (
            <>
              <Button size="sm" disabled={forms.pending} onClick={() => batch('approve', t('paymentRequest.toast.batchApproveSuccess'))}>
                {t('paymentRequest.actions.approve')}
              </Button>
              <Button size="sm" disabled={forms.pending} onClick={() => batch('sendBack', t('paymentRequest.toast.batchRejectSuccess'))}>
                {t('paymentRequest.actions.reject')}
              </Button>
            </>
          ) : (
            <>
              <Button
                size="sm"
                disabled={forms.pending}
                onClick={() => {
                  const ids = selection();
                  if (ids.length > 0) setBatchPayIds(ids);
                }}
              >
                {t('paymentRequest.actions.pay')}
              </Button>
              <Button size="sm" disabled={forms.pending} onClick={() => batch('sendBack', t('paymentRequest.toast.batchVoidSuccess'), t('paymentRequest.confirmDialog.void'))}>
                {t('paymentRequest.actions.void')}
              </Button>
            </>
          )}
          <Button size="sm" variant="outline" onClick={() => selection().length > 0 && setMethodOpen(true)}>
            {t('paymentRequest.actions.changePayMethod')}
          </Button>
        </div>
      )}
    </div>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('paymentRequest.title')}
        description={t('paymentRequest.description')}
        actions={
          <Button onClick={() => setEditing({ draft: emptyDraft(forms.methods[0]?.id ?? ''), title: t('paymentRequest.form.createTitle') })}>
            {t('paymentRequest.actions.create')}
          </Button>
        }
      />
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <StatusTabs tabs={tabs} value={forms.tab} onChange={forms.setTab} label={t('paymentRequest.statusTab')} />
        <DataTable
          columns={columns}
          rows={forms.rows}
          loading={forms.loading}
          emptyText={t('paymentRequest.empty')}
          ariaLabel={t('paymentRequest.ariaLabel')}
          selectionMode="multiple"
          selectedKeys={forms.selected}
          onSelectionChange={forms.setSelected}
          selectLabel={t('paymentRequest.selectRow')}
          toolbar={toolbar}
          page={forms.page}
          pageSize={PAYMENT_PAGE_SIZE}
          total={forms.total}
          onPageChange={forms.setPage}
        />
      </section>
      <AuditDialog
        form={rowDialog?.kind === 'audit' ? rowDialog.form : null}
        pending={forms.pending}
        onClose={closeRow}
        onConfirm={(form, pass, remark) =>
          forms.run(
            { kind: 'remarkThenDecide', id: form.id, remark, pass },
            t(pass ? 'paymentRequest.toast.auditPassSuccess' : 'paymentRequest.toast.auditRejectSuccess'),
            closeRow,
          )
        }
      />
      <PayDialog
        prefix="paymentRequest"
        form={rowDialog?.kind === 'pay' ? rowDialog.form : null}
        pending={forms.pending}
        onClose={closeRow}
        onConfirm={(form, choice) => forms.run({ kind: 'pay', ids: [form.id], choice }, t('paymentRequest.toast.paySuccess'), closeRow)}
      />
      <VoidDialog
        prefix="paymentRequest"
        confirmLabel={t('paymentRequest.actions.void')}
        form={rowDialog?.kind === 'void' ? rowDialog.form : null}
        pending={forms.pending}
        onClose={closeRow}
        onConfirm={(form) => forms.run({ kind: 'sendBack', ids: [form.id] }, t('paymentRequest.toast.voidSuccess'), closeRow)}
      />
      <RequestEditDialog
        draft={editing?.draft ?? null}
        title={editing?.title ?? ''}
        methods={forms.methods}
        pending={forms.pending}
        onClose={() => setEditing(null)}
        onSave={(body) => forms.run({ kind: 'save', body }, t('paymentRequest.toast.saved'), () => setEditing(null))}
      />
      <BatchPayDialog
        ids={batchPayIds}
        pending={forms.pending}
        onClose={() => setBatchPayIds(null)}
        onConfirm={(ids, choice) => forms.run({ kind: 'pay', ids, choice }, t('paymentRequest.toast.batchPaySuccess'), () => setBatchPayIds(null))}
      />
      <PayMethodDialog
        open={methodOpen}
        methods={forms.methods}
        reloadMethods={forms.reloadMethods}
        pending={forms.pending}
        onClose={() => setMethodOpen(false)}
        onConfirm={(paymethod, payacc) =>
          forms.run({ kind: 'changeMethod', paymethod, payacc, ids: [...forms.selected] }, t('paymentRequest.toast.batchChangeSuccess'), () => setMethodOpen(false))
        }
      />
      <RequestDetail id={detailId} onClose={() => setDetailId(null)} />
    </div>
  );
}
