import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { orDash } from '@/components/format/orDash';
import { INVOICE_STATUSES, type AdInvoice } from '../ledgerApi';
import { LedgerChip, type ChipTone } from '../LedgerChip';
import { ledgerActionsColumn, type LedgerRowActions } from '../LedgerParts';

const TONES: Record<(typeof INVOICE_STATUSES)[number], ChipTone> = { pending: 'warning', paid: 'success', overdue: 'danger' };

const isKnown = (status: string | null | undefined): status is (typeof INVOICE_STATUSES)[number] =>
  !!status && (INVOICE_STATUSES as readonly string[]).includes(status);

/** A known status by its label; any other value as stored (a dash when there is none), neutral. */
export function InvoiceStatusChip({ status, t }: { status: string | null | undefined; t: TFunction<'settlement'> }) {
  if (isKnown(status)) return <LedgerChip tone={TONES[status]}>{t(`adInvoices.status.${status}`)}</LedgerChip>;
  return <LedgerChip tone="neutral">{status?.trim() || EMPTY_VALUE}</LedgerChip>;
}

export const adInvoiceColumns = (t: TFunction<'settlement'>, actions: LedgerRowActions<AdInvoice>, deleting: boolean): ColumnDef<AdInvoice>[] => [
  { id: 'invoiceNumber', header: t('adInvoices.cols.invoiceNumber'), cell: ({ row }) => row.original.invoiceNumber },
  { id: 'marketplace', header: t('adInvoices.cols.marketplace'), cell: ({ row }) => orDash(row.original.marketplaceName) },
  {
    id: 'period',
    header: t('adInvoices.cols.period'),
    cell: ({ row }) => `${formatDate(row.original.billingPeriodStart)} ~ ${formatDate(row.original.billingPeriodEnd)}`,
  },
  { id: 'issueDate', header: t('adInvoices.cols.issueDate'), cell: ({ row }) => formatDate(row.original.issueDate) },
  { id: 'dueDate', header: t('adInvoices.cols.dueDate'), cell: ({ row }) => formatDate(row.original.dueDate) },
  {
    id: 'amount',
    header: t('adInvoices.cols.amount'),
    meta: { align: 'end' },
    cell: ({ row }) => formatAmount(row.original.amount, row.original.currency || 'USD'),
  },
  { id: 'status', header: t('adInvoices.cols.status'), cell: ({ row }) => <InvoiceStatusChip status={row.original.status} t={t} /> },
  ledgerActionsColumn({ header: t('actions'), edit: t('edit'), delete: t('adInvoices.delete') }, actions, deleting),
];
