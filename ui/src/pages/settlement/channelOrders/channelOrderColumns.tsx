import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { StoredCode } from '@/components/format/StoredCode';
import { orDash } from '@/components/format/orDash';
import { SETTLE_STATUSES, type ChannelOrder } from '../ledgerApi';
import { LedgerChip, type ChipTone } from '../LedgerChip';
import { ledgerActionsColumn, type LedgerRowActions } from '../LedgerParts';

const TONES: Record<(typeof SETTLE_STATUSES)[number], ChipTone> = { unsettled: 'warning', settled: 'success', partial: 'warning' };

function SettleChip({ status, t }: { status: string | null | undefined; t: TFunction<'analysis'> }) {
  if (status && (SETTLE_STATUSES as readonly string[]).includes(status)) {
    const known = status as (typeof SETTLE_STATUSES)[number];
    return <LedgerChip tone={TONES[known]}>{t(`channelOrders.settle.${known}`)}</LedgerChip>;
  }
  return <LedgerChip tone="neutral">{status?.trim() || EMPTY_VALUE}</LedgerChip>;
}

/** The channel as stored ("shopify", its name beside where it says more); amounts in the order's own currency. */
export const channelOrderColumns = (t: TFunction<'analysis'>, actions: LedgerRowActions<ChannelOrder>, deleting: boolean): ColumnDef<ChannelOrder>[] => {
  const money = (id: 'amount' | 'feeAmount' | 'netAmount', label: string): ColumnDef<ChannelOrder> => ({
    id,
    header: t(label),
    meta: { align: 'end' },
    cell: ({ row }) => formatAmount(row.original[id], row.original.currency || 'USD'),
  });
  return [
    { id: 'orderNo', header: t('channelOrders.cols.orderNo'), cell: ({ row }) => row.original.orderNo },
    {
      id: 'channel',
      header: t('channelOrders.cols.channel'),
      cell: ({ row }) => {
        const code = row.original.channel;
        return <StoredCode code={code} name={code ? t(`channelOrders.channels.${code}`, { defaultValue: code }) : undefined} />;
      },
    },
    { id: 'marketplace', header: t('channelOrders.cols.marketplace'), cell: ({ row }) => orDash(row.original.marketplaceName) },
    { id: 'orderDate', header: t('channelOrders.cols.orderDate'), cell: ({ row }) => formatDate(row.original.orderDate) },
    money('amount', 'channelOrders.cols.amount'),
    money('feeAmount', 'channelOrders.cols.fee'),
    money('netAmount', 'channelOrders.cols.net'),
    { id: 'settleStatus', header: t('channelOrders.cols.settleStatus'), cell: ({ row }) => <SettleChip status={row.original.settleStatus} t={t} /> },
    ledgerActionsColumn({ header: t('actions'), edit: t('edit'), delete: t('channelOrders.delete') }, actions, deleting),
  ];
};
