import { readCents } from '@/core/money/money';
import type { VoucherRecord } from '../accountingApi';

/** One table row: an entry line of a voucher, carrying the voucher it belongs to. */
export interface VoucherRow {
  /** The voucher's id, "-", and the entry's id (its position when it has none). */
  id: string;
  voucherId: string;
  voucher: VoucherRecord;
  entryNo: number | null;
  summary: string | null;
  subjectName: string | null;
  debitCents: number | null;
  creditCents: number | null;
}

const centsOrNull = (value: unknown) => readCents(value)?.cents ?? null;
const textOrNull = (value: unknown) => (typeof value === 'string' && value.trim() ? value : null);

/** One row per entry, in the service's order; a voucher without entries still takes one row. */
export function voucherRows(vouchers: readonly VoucherRecord[]): VoucherRow[] {
  return vouchers.flatMap((voucher) => {
    const voucherId = String(voucher.voucherId);
    const entries = voucher.entries?.length ? voucher.entries : [null];
    return entries.map((entry, position): VoucherRow => ({
      id: `${voucherId}-${entry?.entryId ?? position}`,
      voucherId,
      voucher,
      entryNo: entry?.entryNo ?? null,
      summary: textOrNull(entry?.summary),
      subjectName: textOrNull(entry?.subjectName),
      debitCents: centsOrNull(entry?.debitAmount),
      creditCents: centsOrNull(entry?.creditAmount),
    }));
  });
}

/**
 * The vouchers a batch action acts on: the selected ones of the page shown. A voucher that left the
 * page (deleted meanwhile, say) never reaches the service.
 */
export function selectedVoucherIds(rows: readonly VoucherRow[], selection: ReadonlySet<string>): string[] {
  return [...new Set(rows.map((row) => row.voucherId))].filter((voucherId) => selection.has(voucherId));
}
