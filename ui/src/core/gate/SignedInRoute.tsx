import type { ReactNode } from 'react';
import { Navigate } from 'react-router';
import { useSession } from '@/core/auth/useSession';

/** A route for signed-in users; anybody else goes to the sign-in page, also when the session ends here. */
export function SignedInRoute({ children }: { children: ReactNode }) {
  const { signedIn } = useSession();
  return signedIn ? children : <Navigate to="/login" replace />;
}
