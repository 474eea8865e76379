import type { VoucherSource, VoucherSourceKind } from '../accountingApi';
import type { ReturnTo } from '../accountingRoutes';

/**
 * How a voucher opens the document it was drafted from: the document's page, told in its navigation state which
 * document to show. The settlement centre takes its settlement tab's own opening; the fund pages take `document`.
 */
export interface DocumentOpening {
  kind: VoucherSourceKind;
  ref: string;
  accountId?: string;
  day?: string;
}

const PAGES: Record<VoucherSourceKind, string> = {
  settlement: '/settlement/center',
  payment: '/funds/payment',
  receipt: '/funds/receipt',
  journal: '/funds/journal',
  platform: '/funds/payment-platform',
};

/** Where the voucher's source is shown; null for a voucher made by hand or a source this interface does not know. */
export function documentLink(source: VoucherSource | null | undefined): ReturnTo | null {
  if (!source || !Object.hasOwn(PAGES, source.kind) || !source.ref) return null;
  if (source.kind === 'settlement') return { path: PAGES.settlement, state: { settlementTab: { search: source.ref } } };
  const document: DocumentOpening = { kind: source.kind, ref: source.ref };
  if (source.accountId) document.accountId = source.accountId;
  if (source.day) document.day = source.day;
  return { path: PAGES[source.kind], state: { document } };
}

/** The document a fund page was opened on, when it is one of the page's own kind. */
export function documentOpeningOf(state: unknown, kind: VoucherSourceKind): DocumentOpening | undefined {
  const carried = (state as { document?: Partial<DocumentOpening> } | null | undefined)?.document;
  if (!carried || carried.kind !== kind || typeof carried.ref !== 'string' || carried.ref === '') return undefined;
  const opening: DocumentOpening = { kind, ref: carried.ref };
  if (typeof carried.accountId === 'string') opening.accountId = carried.accountId;
  if (typeof carried.day === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(carried.day)) opening.day = carried.day;
  return opening;
}
