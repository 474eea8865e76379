import { readCents } from './cents';
import type { VoucherRecord } from './voucherTypes';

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
  /** How many rows the voucher takes; its own cells span them all. */
  voucherRowCount: number;
  isFirstOfVoucher: boolean;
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
      voucherRowCount: entries.length,
      isFirstOfVoucher: position === 0,
    }));
  });
}

/**
 * The vouchers a batch action acts on: those whose rows are selected and on the page shown. A
 * selection left over from another page never reaches the service.
 */
export function selectedVoucherIds(rows: readonly VoucherRow[], selection: ReadonlySet<string>): string[] {
  return [...new Set(rows.filter((row) => selection.has(row.id)).map((row) => row.voucherId))];
}

/**
 * A voucher is selected through its first row. The header box is ticked when every voucher of the
 * page is; pressing it then empties the selection, otherwise it selects every voucher of the page.
 */
export function allVouchersSelected(rows: readonly VoucherRow[], selection: ReadonlySet<string>): boolean {
  const firsts = rows.filter((row) => row.isFirstOfVoucher);
  return firsts.length > 0 && firsts.every((row) => selection.has(row.id));
}

export function toggleAllVouchers(rows: readonly VoucherRow[], selection: ReadonlySet<string>): Set<string> {
  if (allVouchersSelected(rows, selection)) return new Set();
  return new Set([...selection, ...rows.filter((row) => row.isFirstOfVoucher).map((row) => row.id)]);
}

export function toggleVoucher(row: VoucherRow, selection: ReadonlySet<string>): Set<string> {
  const next = new Set(selection);
  if (next.has(row.id)) next.delete(row.id);
  else next.add(row.id);
  return next;
}
