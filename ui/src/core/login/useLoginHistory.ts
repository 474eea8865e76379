import { useCallback, useEffect, useState } from 'react';
import { LOGIN_HISTORY_STORAGE_KEY, readLoginHistory, type LoginHistory } from './loginHistory';

/** The stored history, re-read when this page changes it or another page of the origin does. */
export function useLoginHistory(): [LoginHistory, () => void] {
  const [history, setHistory] = useState(readLoginHistory);
  const reload = useCallback(() => setHistory(readLoginHistory()), []);

  useEffect(() => {
    const handleStorage = (event: StorageEvent) => {
      if (event.key === LOGIN_HISTORY_STORAGE_KEY || event.key === null) reload();
    };
    window.addEventListener('storage', handleStorage);
    return () => window.removeEventListener('storage', handleStorage);
  }, [reload]);

  return [history, reload];
}
