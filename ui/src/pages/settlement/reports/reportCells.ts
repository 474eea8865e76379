import { EMPTY_VALUE } from '@/components/format/formatAmount';
import type { LineRecord, MonthRecord, SettlementRecord, ShipmentRecord } from './reportsApi';

/*
 * What a report cell shows when the service leaves a field out: each report has its own currency
 * to fall back on and its own order of names for a record.
 */

const text = (value: unknown): string | undefined => (typeof value === 'string' && value.trim() ? value : undefined);

/** Freight and customs are in yuan unless the shipment says otherwise. */
export const shipmentCurrency = (r: ShipmentRecord) => text(r.freightCurrency) ?? 'CNY';

/** Deferred and tax lines are in dollars unless the line says otherwise. */
export const lineCurrency = (r: LineRecord) => text(r.currency) ?? 'USD';

/** A deferred line's order: Amazon's order id, else the order id. */
export const deferredOrder = (r: LineRecord) => text(r.amazonOrderId) ?? text(r.orderId) ?? EMPTY_VALUE;

export const settlementCurrency = (r: SettlementRecord) => text(r.currency) ?? text(r.currencyCode) ?? 'USD';

export const settlementNo = (r: SettlementRecord) => text(r.amazonSettlementId) ?? text(r.settlementId) ?? EMPTY_VALUE;

/** A monthly row's key: its id, else month, marketplace and place joined. */
export const monthKey = (r: MonthRecord, index: number) => text(r.id) ?? [r.month ?? '', r.marketplaceName ?? '', index].join('-');

/** The tax count card shows the number as it is, without thousands separators. */
export const plainCount = (value: unknown) => (typeof value === 'number' || (typeof value === 'string' && value.trim()) ? String(value) : '0');
