import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDate, formatDateTime } from '@/components/format/formatDate';
import { formatNumber } from '@/components/format/formatNumber';
import { storedWord } from '@/core/i18n/storedWords';
import { orDash } from '@/components/format/orDash';
import { deferredOrder, lineCurrency, plainCount, settlementCurrency, settlementNo, shipmentCurrency } from './reportCells';
import type { LineRecord, MonthRecord, SettlementRecord, ShipmentRecord, TypeTotal } from './reportsApi';

type Keyed<T> = T & { id: string };
const end = { align: 'end' } as const;

export const shipmentColumns = (t: TFunction): ColumnDef<Keyed<ShipmentRecord>, any>[] => [
  { id: 'shipNo', header: t('shipSettlement.cols.shipNo'), cell: ({ row }) => orDash(row.original.shipNo) },
  { id: 'channel', header: t('shipSettlement.cols.channel'), cell: ({ row }) => orDash(row.original.channelName) },
  { id: 'carrier', header: t('shipSettlement.cols.carrier'), cell: ({ row }) => orDash(row.original.carrierName) },
  { id: 'totalQuantity', header: t('shipSettlement.cols.quantity'), meta: end, cell: ({ row }) => formatNumber(row.original.totalQuantity) },
  {
    id: 'freightAmount',
    header: t('shipSettlement.cols.freight'),
    meta: end,
    cell: ({ row }) => formatAmount(row.original.freightAmount, shipmentCurrency(row.original)),
  },
  {
    id: 'customsAmount',
    header: t('shipSettlement.cols.customs'),
    meta: end,
    cell: ({ row }) => formatAmount(row.original.customsAmount, shipmentCurrency(row.original)),
  },
  { id: 'status', header: t('shipSettlement.cols.status'), cell: ({ row }) => orDash(storedWord(t, row.original.status)) },
  { id: 'actualShipAt', header: t('shipSettlement.cols.shipAt'), cell: ({ row }) => formatDateTime(row.original.actualShipAt) },
  { id: 'actualArrivalAt', header: t('shipSettlement.cols.arrivalAt'), cell: ({ row }) => formatDateTime(row.original.actualArrivalAt) },
];

export const deferredColumns = (t: TFunction): ColumnDef<Keyed<LineRecord>, any>[] => [
  { id: 'postedDate', header: t('deferredTransactions.cols.postedDate'), cell: ({ row }) => formatDate(row.original.postedDate) },
  { id: 'transactionType', header: t('deferredTransactions.cols.type'), cell: ({ row }) => orDash(row.original.transactionType) },
  { id: 'amountDescription', header: t('deferredTransactions.cols.desc'), cell: ({ row }) => orDash(row.original.amountDescription) },
  { id: 'order', header: t('deferredTransactions.cols.order'), cell: ({ row }) => deferredOrder(row.original) },
  { id: 'sku', header: t('deferredTransactions.cols.sku'), cell: ({ row }) => orDash(row.original.sku) },
  { id: 'asin', header: t('deferredTransactions.cols.asin'), cell: ({ row }) => orDash(row.original.asin) },
  { id: 'market', header: t('deferredTransactions.cols.market'), cell: ({ row }) => orDash(row.original.marketplaceName) },
  {
    id: 'amount',
    header: t('deferredTransactions.cols.amount'),
    meta: end,
    cell: ({ row }) => formatAmount(row.original.amount, lineCurrency(row.original)),
  },
];

export const monthColumns = (t: TFunction): ColumnDef<Keyed<MonthRecord>, any>[] => [
  { id: 'month', header: t('summaryReport.monthly.month'), cell: ({ row }) => orDash(row.original.month) },
  { id: 'marketplace', header: t('summaryReport.monthly.marketplace'), cell: ({ row }) => orDash(row.original.marketplaceName) },
  { id: 'count', header: t('summaryReport.monthly.count'), meta: end, cell: ({ row }) => formatNumber(row.original.settlementCount) },
  { id: 'totalAmount', header: t('summaryReport.monthly.totalAmount'), meta: end, cell: ({ row }) => formatAmount(row.original.totalAmount, 'USD') },
  { id: 'payoutAmount', header: t('summaryReport.monthly.payout'), meta: end, cell: ({ row }) => formatAmount(row.original.payoutAmount, 'USD') },
];

export const settlementColumns = (t: TFunction): ColumnDef<Keyed<SettlementRecord>, any>[] => [
  { id: 'periodStart', header: t('summaryReport.cols.periodStart'), cell: ({ row }) => formatDate(row.original.periodStart) },
  { id: 'periodEnd', header: t('summaryReport.cols.periodEnd'), cell: ({ row }) => formatDate(row.original.periodEnd) },
  { id: 'settlementId', header: t('summaryReport.cols.settlementId'), cell: ({ row }) => settlementNo(row.original) },
  { id: 'marketplace', header: t('summaryReport.cols.marketplace'), cell: ({ row }) => orDash(row.original.marketplaceName) },
  {
    id: 'totalAmount',
    header: t('summaryReport.cols.totalAmount'),
    meta: end,
    cell: ({ row }) => formatAmount(row.original.totalAmount, settlementCurrency(row.original)),
  },
  {
    id: 'payoutAmount',
    header: t('summaryReport.cols.payout'),
    meta: end,
    cell: ({ row }) => formatAmount(row.original.payoutAmount, settlementCurrency(row.original)),
  },
  { id: 'status', header: t('summaryReport.cols.status'), cell: ({ row }) => orDash(storedWord(t, row.original.status)) },
];

export const taxTypeColumns = (t: TFunction): ColumnDef<Keyed<TypeTotal>, any>[] => [
  { id: 'transactionType', header: t('tax.cols.type'), cell: ({ row }) => orDash(row.original.transactionType) },
  { id: 'cnt', header: t('tax.summary.count'), meta: end, cell: ({ row }) => plainCount(row.original.cnt) },
  { id: 'total', header: t('tax.summary.total'), meta: end, cell: ({ row }) => formatAmount(row.original.total, 'USD') },
];

export const taxColumns = (t: TFunction): ColumnDef<Keyed<LineRecord>, any>[] => [
  { id: 'postedDate', header: t('tax.cols.postedDate'), cell: ({ row }) => formatDate(row.original.postedDate) },
  { id: 'transactionType', header: t('tax.cols.type'), cell: ({ row }) => orDash(row.original.transactionType) },
  { id: 'amountDescription', header: t('tax.cols.desc'), cell: ({ row }) => orDash(row.original.amountDescription) },
  { id: 'order', header: t('tax.cols.order'), cell: ({ row }) => orDash(row.original.amazonOrderId) },
  { id: 'sku', header: t('tax.cols.sku'), cell: ({ row }) => orDash(row.original.sku) },
  { id: 'market', header: t('tax.cols.market'), cell: ({ row }) => orDash(row.original.marketplaceName) },
  { id: 'amount', header: t('tax.cols.amount'), meta: end, cell: ({ row }) => formatAmount(row.original.amount, lineCurrency(row.original)) },
];
