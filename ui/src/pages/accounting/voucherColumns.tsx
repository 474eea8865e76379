import type { TFunction } from 'i18next';
import { Pencil, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { formatCents } from './cents';
import type { VoucherRow } from './voucherRows';
import { VoucherStatusChip } from './VoucherStatusChip';

export interface VoucherColumn {
  id: string;
  header: string;
  /**
   * A voucher cell is drawn once, on the voucher's first row, spanning all its entry rows; an entry
   * cell on every row.
   */
  scope: 'voucher' | 'entry';
  align?: 'start' | 'center' | 'end';
  cell: (row: VoucherRow) => ReactNode;
}

export interface VoucherColumnHandlers {
  onEdit: (voucherId: string) => void;
  onDelete: (voucherId: string) => void;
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

const iconButton = 'rounded-md p-1 text-default-500 transition-colors hover:bg-default-100';

export const voucherColumns = (t: TFunction<'vouchers'>, { onEdit, onDelete }: VoucherColumnHandlers): VoucherColumn[] => [
  {
    id: 'ops',
    header: t('list.col.ops'),
    scope: 'voucher',
    align: 'center',
    cell: (row) => (
      <div className="flex items-center justify-center gap-1">
        <button type="button" aria-label={t('list.editVoucher')} title={t('list.editVoucher')} onClick={() => onEdit(row.voucherId)} className={`${iconButton} hover:text-primary`}>
          <Pencil className="size-4" aria-hidden />
        </button>
        <button type="button" aria-label={t('list.deleteVoucher')} title={t('list.deleteVoucher')} onClick={() => onDelete(row.voucherId)} className={`${iconButton} hover:text-danger`}>
          <Trash2 className="size-4" aria-hidden />
        </button>
      </div>
    ),
  },
  { id: 'voucherDate', header: t('list.col.voucherDate'), scope: 'voucher', cell: (row) => formatDate(row.voucher.voucherDate) },
  {
    id: 'voucherNo',
    header: t('list.col.voucherNo'),
    scope: 'voucher',
    cell: (row) => (
      <button type="button" onClick={() => onEdit(row.voucherId)} className="font-medium text-primary underline-offset-4 hover:underline">
        {voucherLabel(row)}
      </button>
    ),
  },
  { id: 'summary', header: t('list.col.summary'), scope: 'entry', cell: (row) => <ClippedText text={row.summary} /> },
  { id: 'subject', header: t('list.col.subject'), scope: 'entry', cell: (row) => <ClippedText text={row.subjectName} width="max-w-44" /> },
  { id: 'debitAmount', header: t('list.col.debitAmount'), scope: 'entry', align: 'end', cell: (row) => formatCents(row.debitCents) },
  { id: 'creditAmount', header: t('list.col.creditAmount'), scope: 'entry', align: 'end', cell: (row) => formatCents(row.creditCents) },
  { id: 'attachmentCount', header: t('list.col.attachmentCount'), scope: 'voucher', align: 'center', cell: (row) => row.voucher.attachmentCount ?? 0 },
  { id: 'originalDocNo', header: t('list.col.originalDocNo'), scope: 'voucher', cell: (row) => <ClippedText text={row.voucher.originalDocNo} width="max-w-40" /> },
  { id: 'preparer', header: t('list.col.preparer'), scope: 'voucher', cell: (row) => textOrDash(row.voucher.preparerBy) },
  { id: 'auditor', header: t('list.col.auditor'), scope: 'voucher', cell: (row) => textOrDash(row.voucher.auditorBy) },
  { id: 'status', header: t('list.col.status'), scope: 'voucher', cell: (row) => <VoucherStatusChip status={row.voucher.voucherStatus} /> },
  { id: 'remark', header: t('list.col.remark'), scope: 'voucher', cell: (row) => <ClippedText text={row.voucher.remark} width="max-w-48" /> },
  { id: 'createdTime', header: t('list.col.createdTime'), scope: 'voucher', cell: (row) => formatDate(row.voucher.createdTime) },
];
