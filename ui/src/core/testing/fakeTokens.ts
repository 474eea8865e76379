import type { Tokens } from '@/core/auth/tokens';

/** An unsigned JWT with the given payload; the interface only ever reads the payload. */
export function fakeJwt(payload: Record<string, unknown>): string {
  const part = (value: unknown) => btoa(JSON.stringify(value)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  return `${part({ alg: 'HS256', typ: 'JWT' })}.${part(payload)}.signature`;
}

/** Tokens of user `sub` in organisation `orgId`, valid for an hour unless told otherwise. */
export function fakeTokens(overrides: Partial<Tokens> & { sub?: string; tag?: string } = {}): Tokens {
  const { sub = 'u1', tag = '1', ...rest } = overrides;
  const orgId = rest.orgId ?? 'org1';
  return {
    accessToken: fakeJwt({ sub, tag, org: orgId }),
    refreshToken: `refresh-${sub}-${tag}`,
    idToken: '',
    expiresAt: Date.now() + 3_600_000,
    orgId,
    scopes: ['launcher:finance:read'],
    ...rest,
  };
}

/** A token answer of the service for the same user, in its snake-case form. */
export function tokenAnswer(overrides: { sub?: string; tag?: string; orgId?: string; scopes?: string[]; expiresIn?: number; idToken?: string } = {}) {
  const { sub = 'u1', tag = 'renewed', orgId = 'org1', scopes = ['launcher:finance:read'], expiresIn = 7200, idToken } = overrides;
  return {
    access_token: fakeJwt({ sub, tag, org: orgId }),
    refresh_token: `refresh-${sub}-${tag}`,
    ...(idToken !== undefined ? { id_token: idToken } : {}),
    expires_in: expiresIn,
    org_id: orgId,
    scopes,
  };
}
