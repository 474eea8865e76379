import { useEffect, useState } from 'react';
import { fetchSsoEnforced } from './ssoProviders';

export const ENFORCEMENT_DELAY_MS = 600;

/**
 * Asks whether the company enforces single sign-on, 600 ms after its name last changed. A newer
 * change cancels both the pending wait and a request still in flight, so a slow answer for an old
 * name never decides what the current one shows.
 */
export function useSsoEnforcement(company: string): boolean {
  const [answer, setAnswer] = useState<{ company: string; enforced: boolean } | null>(null);
  const wanted = company.trim();

  useEffect(() => {
    if (!wanted) return;
    const controller = new AbortController();
    const timer = window.setTimeout(() => {
      fetchSsoEnforced(wanted, controller.signal).then((enforced) => {
        if (!controller.signal.aborted) setAnswer({ company: wanted, enforced });
      });
    }, ENFORCEMENT_DELAY_MS);
    return () => {
      window.clearTimeout(timer);
      controller.abort();
    };
  }, [wanted]);

  // An answer counts only for the name it was given for: a blank or changed name has none yet.
  return wanted !== '' && answer?.company === wanted && answer.enforced;
}
