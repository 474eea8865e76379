import { QueryClientProvider } from '@tanstack/react-query';
import { useEffect, useState, type ReactNode } from 'react';
import { createQueryClient } from './createQueryClient';

/**
 * One request cache for the life of this element. The authorization gate keys it by the signed-in
 * identity, so a new user or organisation starts from an empty cache and nothing loaded for the
 * previous one can be shown or sent back.
 */
export function IdentityQueryProvider({ children }: { children: ReactNode }) {
  const [client] = useState(createQueryClient);
  // Requests still running for the identity that left are cancelled rather than left to finish unseen.
  useEffect(() => () => void client.cancelQueries(), [client]);
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}
