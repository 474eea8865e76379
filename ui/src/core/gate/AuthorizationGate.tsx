import { useEffect, useState, type ReactNode } from 'react';
import { Button } from '@/components/ui/Button';
import { Spinner } from '@/components/Spinner';
import { followHostSession } from '@/core/auth/hostSessionEvents';
import { PRODUCT_ID } from '@/core/auth/productId';
import { syncWithHost } from '@/core/auth/sessionSync';
import { signOut } from '@/core/auth/signOut';
import { useIdentityKey } from '@/core/auth/useIdentityKey';
import { useSession } from '@/core/auth/useSession';
import { userKeyOf } from '@/core/auth/userKey';
import { IdentityQueryProvider } from '@/core/query/IdentityQueryProvider';
import { checkProductAccess } from './checkProductAccess';
import { gateTexts } from './gateTexts';

export const ACCESS_CHECK_TIMEOUT_MS = 10_000;
export const ACCESS_RECHECK_INTERVAL_MS = 60_000;

interface GateResult {
  allowed: boolean;
  error: string;
}

export interface AuthorizationGateProps {
  children: ReactNode;
}

/** Re-renders on window focus and every minute; the number moves with each. */
function useRecheckTrigger(): [number, () => void] {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const bump = () => setTick((t) => t + 1);
    window.addEventListener('focus', bump);
    const timer = setInterval(bump, ACCESS_RECHECK_INTERVAL_MS);
    return () => {
      window.removeEventListener('focus', bump);
      clearInterval(timer);
    };
  }, []);
  return [tick, () => setTick((t) => t + 1)];
}

/**
 * The outermost part of the interface. It keeps the page's session in step with the host's, and lets a
 * signed-in user in only once the service confirms the account was granted this product. Everything
 * inside, the request cache included, is rebuilt when the signed-in identity changes, so nobody sees
 * state or answers built for someone else.
 */
export function AuthorizationGate({ children }: AuthorizationGateProps) {
  const [ready, setReady] = useState(false);
  const { tokens, signedIn, version } = useSession();
  const [tick, recheck] = useRecheckTrigger();
  const identityKey = useIdentityKey();
  const [results, setResults] = useState<ReadonlyMap<string, GateResult>>(() => new Map());
  const [checkingKey, setCheckingKey] = useState<string | null>(null);
  const [signOutError, setSignOutError] = useState<string | null>(null);

  useEffect(() => {
    let mounted = true;
    void syncWithHost().finally(() => {
      if (mounted) setReady(true);
    });
    const stop = followHostSession();
    return () => {
      mounted = false;
      stop();
    };
  }, []);

  // A change of user, organisation or scopes is a new key: its own check must pass before anything shows.
  const key = signedIn && tokens ? JSON.stringify([PRODUCT_ID, userKeyOf(tokens), tokens.scopes]) : null;

  useEffect(() => {
    if (!ready || !key) return;
    const controller = new AbortController();
    let settled = false;
    const finish = (result: GateResult) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      setResults((previous) => new Map(previous).set(key, result));
      setCheckingKey(null);
    };
    const timer = setTimeout(() => {
      finish({ allowed: false, error: gateTexts.timedOut });
      controller.abort();
    }, ACCESS_CHECK_TIMEOUT_MS);
    setCheckingKey(key);
    checkProductAccess(controller.signal).then(
      () => finish({ allowed: true, error: '' }),
      (error: unknown) => {
        if (!controller.signal.aborted) finish({ allowed: false, error: error instanceof Error ? error.message : String(error) });
      },
    );
    return () => {
      settled = true; // superseded: its outcome is dropped
      clearTimeout(timer);
      controller.abort();
    };
  }, [ready, key, version, tick]);

  const result = key ? results.get(key) : undefined;
  if (ready && (!signedIn || result?.allowed)) return <IdentityQueryProvider key={identityKey}>{children}</IdentityQueryProvider>;

  const denied = result !== undefined && checkingKey !== key;
  const handleRecheck = () => {
    setSignOutError(null);
    recheck();
  };
  const handleSignOut = () => {
    signOut().catch((error: unknown) => setSignOutError(error instanceof Error ? error.message : String(error)));
  };

  return (
    <main className="flex h-full items-center justify-center bg-[#0F172A] px-6 text-white">
      <section className="flex w-full max-w-sm flex-col items-center gap-3 text-center" role={denied ? 'alert' : 'status'}>
        {denied ? (
          <>
            <h1 className="text-lg font-semibold">{gateTexts.deniedTitle}</h1>
            <p className="text-sm text-white/70">{signOutError ?? result.error}</p>
            <div className="mt-3 flex gap-3">
              <Button onClick={handleRecheck}>{gateTexts.recheck}</Button>
              <Button variant="outline" className="border-white/20 bg-transparent text-white hover:bg-white/10" onClick={handleSignOut}>
                {gateTexts.signOut}
              </Button>
            </div>
          </>
        ) : (
          <>
            <Spinner className="size-6" />
            <h1 className="text-lg font-semibold">{gateTexts.checkingTitle}</h1>
            <p className="text-sm text-white/70">{gateTexts.checkingBody}</p>
          </>
        )}
      </section>
    </main>
  );
}
