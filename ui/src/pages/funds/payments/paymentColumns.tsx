import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import type { ReactNode } from 'react';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { orDash } from '@/components/format/orDash';
import { Button } from '@/components/ui/Button';
import type { useStoredWord } from '@/core/i18n/storedWords';
import { FormStatusChip, type TextPrefix } from './paymentParts';
import type { PaymentForm } from './paymentsApi';

/** What a row's buttons do. Review and edit are offered only where given (the request page). */
export interface PaymentRowActions {
  audit?: (form: PaymentForm) => void;
  edit?: (form: PaymentForm) => void;
  pay: (form: PaymentForm) => void;
  void: (form: PaymentForm) => void;
  detail: (form: PaymentForm) => void;
}

const OneLine = ({ children }: { children: ReactNode }) => <span className="whitespace-nowrap">{children}</span>;

/**
 * The columns of both payment form lists. The request list keeps names and days on one line and a
 * remark at a readable width (squeezed into the window, Chinese text broke after every character;
 * the table scrolls sideways instead) and shows the application day; the order list shows the day paid.
 */
export function paymentFormColumns(
  t: TFunction<'funds'>,
  page: TextPrefix,
  word: ReturnType<typeof useStoredWord>,
  actions: PaymentRowActions,
): ColumnDef<PaymentForm>[] {
  const isRequest = page === 'paymentRequest';
  const text = (value: ReactNode) => (isRequest ? <OneLine>{value}</OneLine> : value);
  const col = (key: string) => t(`${page}.cols.${key}`);
  const applicant: ColumnDef<PaymentForm> = { id: 'creatorname', header: col('applicant'), cell: ({ row }) => text(row.original.creatorname) };
  const applied: ColumnDef<PaymentForm> = { id: 'createtime', header: col('applyDate'), cell: ({ row }) => text(formatDate(row.original.createtime)) };
  const paid: ColumnDef<PaymentForm> = { id: 'paytime', header: col('payDate'), cell: ({ row }) => formatDate(row.original.paytime) };
  const auditor: ColumnDef<PaymentForm>[] = [
    { id: 'auditorname', header: col('auditor'), cell: ({ row }) => text(orDash(row.original.auditorname)) },
    { id: 'audittime', header: col('auditDate'), cell: ({ row }) => text(formatDate(row.original.audittime)) },
  ];
  return [
    { accessorKey: 'number', header: col('number'), meta: { width: 150 } },
    { accessorKey: 'purnumber', header: col('linkedNumber'), meta: { width: 150 } },
    { id: 'supplierName', header: col('supplier'), cell: ({ row }) => text(orDash(row.original.supplierName)) },
    { accessorKey: 'paymethod', header: col('payMethod'), cell: ({ row }) => word(row.original.paymethod) },
    { id: 'status', header: col('status'), cell: ({ row }) => <FormStatusChip status={row.original.auditstatus} prefix={page} /> },
    { id: 'price', header: col('amount'), meta: { width: isRequest ? 160 : 150, align: 'end' }, cell: ({ row }) => formatAmount(row.original.price) },
    ...(isRequest ? [applicant, applied, ...auditor] : [applicant, ...auditor, paid]),
    {
      id: 'remark',
      header: col('remark'),
      cell: ({ row }) => (isRequest ? <span className="block min-w-40">{orDash(row.original.remark)}</span> : orDash(row.original.remark)),
    },
    {
      id: 'actions',
      header: col('actions'),
      // A narrow window scrolls the table sideways; the buttons stay in reach at its right edge.
      meta: { width: isRequest ? 240 : 180, pin: 'end' },
      cell: ({ row }) => {
        const form = row.original;
        const button = (label: string, run: (form: PaymentForm) => void) => (
          <Button size="sm" variant="link" onClick={() => run(form)}>
            {label}
          </Button>
        );
        return (
          <div className="flex gap-1">
            {form.auditstatus === 0 && actions.audit && button(t(`${page}.actions.audit`), actions.audit)}
            {form.auditstatus === 0 && actions.edit && button(t(`${page}.actions.edit`), actions.edit)}
            {form.auditstatus === 1 && (
              <>
                {button(t(`${page}.actions.pay`), actions.pay)}
                {button(t(`${page}.actions.void`), actions.void)}
              </>
            )}
            {button(t('common.detail'), actions.detail)}
          </div>
        );
      },
    },
  ];
}
