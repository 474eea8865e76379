import { useEffect, useState } from 'react';
import { getOrgId, getScopes, getUserClaims, isSignedIn, onTokensChanged } from '@/core/auth/tokenStore';

export interface SignedInAccount {
  signedIn: boolean;
  claims: Record<string, unknown> | null;
  orgId: string | null;
  scopes: string[];
}

const read = (): SignedInAccount => ({ signedIn: isSignedIn(), claims: getUserClaims(), orgId: getOrgId(), scopes: getScopes() });

/** What the page already holds about the signed-in account, kept current with the tokens. */
export function useSignedInAccount(): SignedInAccount {
  const [account, setAccount] = useState(read);
  useEffect(() => onTokensChanged(() => setAccount(read())), []);
  return account;
}
