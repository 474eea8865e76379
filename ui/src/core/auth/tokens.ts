/** The in-page form of a session. */
export interface Tokens {
  accessToken: string;
  refreshToken: string;
  /** "" when the service gave none. */
  idToken: string;
  /** Milliseconds since the Unix epoch. */
  expiresAt: number;
  orgId: string;
  scopes: string[];
}

/** A token answer of the service's sign-in calls (snake case on the wire). */
export interface TokenAnswer {
  access_token?: string;
  refresh_token?: string;
  id_token?: string | null;
  expires_in?: number;
  expires_at?: number;
  org_id?: string | number | null;
  scopes?: string[] | null;
}

export function isTokens(value: unknown): value is Tokens {
  if (typeof value !== 'object' || value === null) return false;
  const t = value as Record<string, unknown>;
  return (
    typeof t.accessToken === 'string' &&
    typeof t.refreshToken === 'string' &&
    typeof t.expiresAt === 'number' &&
    (t.idToken === undefined || typeof t.idToken === 'string') &&
    (t.orgId === undefined || typeof t.orgId === 'string') &&
    (t.scopes === undefined || Array.isArray(t.scopes))
  );
}

/** Expiry from a lifetime in seconds; whole milliseconds, because the host takes only integers. */
export function expiryFromNow(expiresInSeconds: number | undefined, now = Date.now()): number {
  return Math.floor(now + Number(expiresInSeconds) * 1000);
}

export function textOrEmpty(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

export function scopeList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((s): s is string => typeof s === 'string') : [];
}
