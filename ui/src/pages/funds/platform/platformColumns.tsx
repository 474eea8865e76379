import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDateTime } from '@/components/format/formatDate';
import { StoredCode } from '@/components/format/StoredCode';
import { Button } from '@/components/ui/Button';
import { orDash } from '@/components/format/orDash';
import type { PlatformAccount, PlatformRecord } from '../fundsApi';
import { StatusChip } from './StatusChip';

export interface AccountColumnActions {
  onEdit: (account: PlatformAccount) => void;
  onDelete: (account: PlatformAccount) => void;
  deleting: boolean;
}

/** The accounts tab: the platform as stored ("worldfirst", its name beside), the balance in the account's currency. */
export const accountColumns = (t: TFunction<'analysis'>, { onEdit, onDelete, deleting }: AccountColumnActions): ColumnDef<PlatformAccount>[] => [
  { accessorKey: 'accountName', header: t('paymentPlatform.account.cols.accountName') },
  {
    accessorKey: 'platform',
    header: t('paymentPlatform.account.cols.platform'),
    cell: ({ row }) => {
      const code = row.original.platform;
      return <StoredCode code={code} name={code ? t(`paymentPlatform.account.platforms.${code}`, { defaultValue: code }) : undefined} />;
    },
  },
  { accessorKey: 'accountNo', header: t('paymentPlatform.account.cols.accountNo'), cell: (c) => orDash(c.getValue()) },
  { accessorKey: 'currency', header: t('paymentPlatform.account.cols.currency'), cell: (c) => orDash(c.getValue()) },
  {
    accessorKey: 'balance',
    header: t('paymentPlatform.account.cols.balance'),
    meta: { align: 'end' },
    cell: ({ row }) => formatAmount(row.original.balance, row.original.currency),
  },
  {
    accessorKey: 'status',
    header: t('paymentPlatform.account.cols.status'),
    cell: ({ row }) => {
      const active = row.original.status === 'active';
      return <StatusChip tone={active ? 'success' : 'neutral'}>{t(active ? 'paymentPlatform.account.status.active' : 'paymentPlatform.account.status.inactive')}</StatusChip>;
    },
  },
  {
    id: 'actions',
    header: t('actions'),
    cell: ({ row }) => (
      <div className="flex items-center gap-1">
        <Button size="sm" variant="link" onClick={() => onEdit(row.original)}>
          {t('edit')}
        </Button>
        <Button size="sm" variant="link" className="text-danger" disabled={deleting} onClick={() => onDelete(row.original)}>
          {t('paymentPlatform.account.delete')}
        </Button>
      </div>
    ),
  },
];

/** The records tab; records have no row actions. */
export const recordColumns = (t: TFunction<'analysis'>): ColumnDef<PlatformRecord>[] => [
  { accessorKey: 'postedAt', header: t('paymentPlatform.record.cols.postedAt'), cell: (c) => formatDateTime(c.getValue()) },
  { accessorKey: 'recordNo', header: t('paymentPlatform.record.cols.recordNo'), cell: (c) => orDash(c.getValue()) },
  {
    accessorKey: 'amount',
    header: t('paymentPlatform.record.cols.amount'),
    meta: { align: 'end' },
    cell: ({ row }) => formatAmount(row.original.amount, row.original.currency),
  },
  { accessorKey: 'settlementId', header: t('paymentPlatform.record.cols.settlementId'), cell: (c) => orDash(c.getValue()) },
  {
    accessorKey: 'reconcileStatus',
    header: t('paymentPlatform.record.cols.reconcileStatus'),
    cell: ({ row }) => {
      const matched = row.original.reconcileStatus === 'matched';
      return (
        <StatusChip tone={matched ? 'success' : 'warning'}>{t(matched ? 'paymentPlatform.record.reconcile.matched' : 'paymentPlatform.record.reconcile.unmatched')}</StatusChip>
      );
    },
  },
];
