import type { ReactNode } from 'react';
import { Navigate } from 'react-router';
import { useSession } from '@/core/auth/useSession';

/** A route for signed-out users (the sign-in page); a signed-in user goes home. */
export function SignedOutRoute({ children }: { children: ReactNode }) {
  const { signedIn } = useSession();
  return signedIn ? <Navigate to="/" replace /> : children;
}
