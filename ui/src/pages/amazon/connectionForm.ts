import type { AmazonConnection, AmazonRegion, AmazonStore, ConnectionBody, FetchOutcome } from './amazonApi';

export const REGIONS: readonly AmazonRegion[] = ['na', 'eu', 'fe'];

export interface ConnectionForm {
  /** Absent while the store has no connection yet. */
  connectionId?: string;
  shopId: string;
  region: AmazonRegion | '';
  marketplaces: string;
  clientId: string;
  clientSecret: string;
  refreshToken: string;
  scheduleOn: boolean;
}

export type FormProblem = 'region' | 'marketplaces' | 'marketplaceInvalid' | 'clientId' | 'clientSecret' | 'refreshToken';

const CREDENTIALS = ['clientId', 'clientSecret', 'refreshToken'] as const;
// Amazon's marketplace ids (ATVPDKIKX0DER, A1PA6795UKMFR9…): the service refuses anything else.
const MARKETPLACE_ID = /^[A-Z0-9]{5,20}$/;

/** The credential fields always start empty: the page is never given what is stored. */
export function formOf(store: AmazonStore): ConnectionForm {
  const c = store.connection;
  return {
    connectionId: c?.id,
    shopId: store.shopId,
    region: c?.region ?? '',
    marketplaces: c?.marketplaceIds.join(', ') ?? '',
    clientId: '',
    clientSecret: '',
    refreshToken: '',
    scheduleOn: c?.scheduleOn ?? true,
  };
}

/** Ids as people paste them: separated by commas (also "，" and "、"), spaces or lines, in any case, repeated. */
export function parseMarketplaceIds(text: string): string[] {
  const ids = text
    .split(/[\s,，、;；]+/)
    .map((id) => id.trim().toUpperCase())
    .filter(Boolean);
  return [...new Set(ids)];
}

/**
 * The body to send, or the first thing to mend. A new connection needs all three credentials; on an
 * edit a blank one is left out, so the service keeps what it holds.
 */
export function checkForm(form: ConnectionForm): { body: ConnectionBody } | { problem: FormProblem } {
  if (!form.region) return { problem: 'region' };
  const marketplaceIds = parseMarketplaceIds(form.marketplaces);
  if (marketplaceIds.length === 0) return { problem: 'marketplaces' };
  if (!marketplaceIds.every((id) => MARKETPLACE_ID.test(id))) return { problem: 'marketplaceInvalid' };
  const creating = !form.connectionId;
  const body: ConnectionBody = { region: form.region, marketplaceIds, scheduleOn: form.scheduleOn };
  if (creating) body.shopId = form.shopId;
  for (const key of CREDENTIALS) {
    const value = form[key].trim();
    if (value) body[key] = value;
    else if (creating) return { problem: key };
  }
  return { body };
}

/** The credentials the connection still lacks; empty when all three are kept. */
export const missingCredentials = (c: AmazonConnection) => CREDENTIALS.filter((key) => c[key] !== 'set');

export type OutcomeNotice =
  | { color: 'danger'; message: string }
  | { color: 'warning'; key: 'fetch.review'; values: { review: number; imported: number }; pending: number }
  | { color: 'success'; key: 'fetch.imported' | 'fetch.importedSkipped' | 'fetch.nothingNew'; values: { imported: number; skipped: number }; pending: number };

/** A fetch answers 200 even when Amazon failed it: the failure is in `error`, and is also left on the connection. */
export function outcomeNotice(outcome: FetchOutcome): OutcomeNotice {
  const pending = outcome.pending;
  if (outcome.review > 0)
    return { color: 'warning', key: 'fetch.review', values: { review: outcome.review, imported: outcome.imported }, pending };
  if (outcome.error) return { color: 'danger', message: outcome.error };
  const values = { imported: outcome.imported, skipped: outcome.skipped };
  const key = outcome.imported === 0 ? 'fetch.nothingNew' : outcome.skipped > 0 ? 'fetch.importedSkipped' : 'fetch.imported';
  return { color: 'success', key, values, pending };
}
