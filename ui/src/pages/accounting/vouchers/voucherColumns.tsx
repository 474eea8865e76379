import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { Pencil, Trash2 } from 'lucide-react';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { formatCents } from '@/core/money/money';
import type { ReturnTo } from '../accountingRoutes';
import { documentLink } from './documentLink';
import type { VoucherRow } from './voucherRows';
import { VoucherStatusChip } from './VoucherStatusChip';

export interface VoucherColumnHandlers {
  onEdit: (voucherId: string) => void;
  onDelete: (voucherId: string) => void;
  /** Opens the document a voucher was drafted from (a settlement, a payment, …) on its own page. */
  onOpenDocument: (link: ReturnTo) => void;
  /** A delete is on its way: the delete buttons wait. */
  deleting: boolean;
}

const textOrDash = (value: string | null | undefined) => (value && value.trim() ? value : EMPTY_VALUE);

/**
 * Rows stay one line high, so a voucher's entries line up with its spanning cells; a long text is cut
 * short and shown whole on hover.
 */
function ClippedText({ text, width = 'max-w-56' }: { text: string | null | undefined; width?: string }) {
  const shown = textOrDash(text);
  return (
    <span className={`block truncate ${width}`} title={shown === EMPTY_VALUE ? undefined : shown}>
      {shown}
    </span>
  );
}

/** "记-001": the word and the number within it. */
export const voucherLabel = (row: VoucherRow) => `${row.voucher.voucherType ?? ''}-${row.voucher.voucherNo ?? ''}`;

const iconButton = 'rounded-md p-1 text-default-500 transition-colors hover:bg-default-100 disabled:pointer-events-none disabled:opacity-40';

/** A voucher's own cell: drawn once, spanning its entry rows. */
const voucherCell = { span: 'group' } as const;

export const voucherColumns = (t: TFunction<'vouchers'>, { onEdit, onDelete, onOpenDocument, deleting }: VoucherColumnHandlers): ColumnDef<VoucherRow>[] => [
  {
    id: 'ops',
    header: t('list.col.ops'),
    meta: { ...voucherCell, align: 'center' },
    cell: ({ row: { original: row } }) => (
      <div className="flex items-center justify-center gap-1">
        <button type="button" aria-label={t('list.editVoucher')} title={t('list.editVoucher')} onClick={() => onEdit(row.voucherId)} className={`${iconButton} hover:text-primary`}>
          <Pencil className="size-4" aria-hidden />
        </button>
        <button
          type="button"
          aria-label={t('list.deleteVoucher')}
          title={t('list.deleteVoucher')}
          disabled={deleting}
          onClick={() => onDelete(row.voucherId)}
          className={`${iconButton} hover:text-danger`}
        >
          <Trash2 className="size-4" aria-hidden />
        </button>
      </div>
    ),
  },
  { id: 'voucherDate', header: t('list.col.voucherDate'), meta: voucherCell, cell: ({ row }) => formatDate(row.original.voucher.voucherDate) },
  {
    id: 'voucherNo',
    header: t('list.col.voucherNo'),
    meta: voucherCell,
    cell: ({ row }) => (
      <button type="button" onClick={() => onEdit(row.original.voucherId)} className="font-medium text-primary underline-offset-4 hover:underline">
        {voucherLabel(row.original)}
      </button>
    ),
  },
  { id: 'summary', header: t('list.col.summary'), cell: ({ row }) => <ClippedText text={row.original.summary} /> },
  { id: 'subject', header: t('list.col.subject'), cell: ({ row }) => <ClippedText text={row.original.subjectName} width="max-w-44" /> },
  { id: 'debitAmount', header: t('list.col.debitAmount'), meta: { align: 'end' }, cell: ({ row }) => formatCents(row.original.debitCents) },
  { id: 'creditAmount', header: t('list.col.creditAmount'), meta: { align: 'end' }, cell: ({ row }) => formatCents(row.original.creditCents) },
  {
    id: 'attachmentCount',
    header: t('list.col.attachmentCount'),
    meta: { ...voucherCell, align: 'center' },
    cell: ({ row }) => row.original.voucher.attachmentCount ?? 0,
  },
  {
    id: 'originalDocNo',
    header: t('list.col.originalDocNo'),
    meta: voucherCell,
    cell: ({ row }) => {
      const { originalDocNo, source } = row.original.voucher;
      const link = documentLink(source);
      if (!link) return <ClippedText text={originalDocNo} width="max-w-40" />;
      const number = originalDocNo?.trim() || source?.ref || '';
      return (
        <button
          type="button"
          title={t('list.openDocument', { number })}
          onClick={() => onOpenDocument(link)}
          className="block max-w-40 truncate font-medium text-primary underline-offset-4 hover:underline"
        >
          {number}
        </button>
      );
    },
  },
  { id: 'preparer', header: t('list.col.preparer'), meta: voucherCell, cell: ({ row }) => textOrDash(row.original.voucher.preparerBy) },
  { id: 'auditor', header: t('list.col.auditor'), meta: voucherCell, cell: ({ row }) => textOrDash(row.original.voucher.auditorBy) },
  // Pinned: at 1280 px the fifteen columns are wider than the window, and the status is what a reviewer looks for.
  { id: 'status', header: t('list.col.status'), meta: { ...voucherCell, pin: 'end' }, cell: ({ row }) => (
      <span className="inline-flex items-center gap-1">
        <VoucherStatusChip status={row.original.voucher.voucherStatus} />
        {row.original.voucher.reversedByLabel && (
          <span className="whitespace-nowrap rounded-full bg-danger-50 px-2 py-0.5 text-xs text-danger" title={t('list.reversedBy', { label: row.original.voucher.reversedByLabel })}>
            {t('list.reversed')}
          </span>
        )}
      </span>
    ),
  },
  { id: 'remark', header: t('list.col.remark'), meta: voucherCell, cell: ({ row }) => <ClippedText text={row.original.voucher.remark} width="max-w-48" /> },
  { id: 'createdTime', header: t('list.col.createdTime'), meta: voucherCell, cell: ({ row }) => formatDate(row.original.voucher.createdTime) },
];
