import { jwtPayload } from './jwtPayload';

/**
 * The identity a session belongs to, in the form the host stores: the access token's `sub`, ":" and the
 * organisation id. Two sessions with the same key are the same person in the same organisation.
 */
export function userKeyOf(tokens: { accessToken?: string | null; orgId?: string | null }): string {
  const sub = jwtPayload(tokens.accessToken)?.sub;
  const subject = typeof sub === 'string' || typeof sub === 'number' ? String(sub) : '';
  return `${subject}:${tokens.orgId ?? ''}`;
}
