import { useEffect, useState } from 'react';
import { onUserChanged } from './tokenStore';

/** A number that moves each time the signed-in identity changes; key a subtree with it to rebuild it. */
export function useIdentityKey(): number {
  const [key, setKey] = useState(0);
  useEffect(() => onUserChanged(() => setKey((k) => k + 1)), []);
  return key;
}
