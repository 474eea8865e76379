import { useCallback, useRef, useState } from 'react';
import { errorMessage } from '@/components/feedback/errorMessage';
import { api } from '@/core/api/api';
import { loadPickerList, pickerAddress, type PickerQuery } from './pickerCache';

export interface PickerList<I> {
  items: I[];
  loading: boolean;
  error: string | null;
  /** Loads the list for the current address unless it is in or on its way; called on every opening. */
  ensureLoaded: () => void;
}

interface LoadState<I> {
  address: string;
  items: I[];
  status: 'idle' | 'loading' | 'loaded' | 'failed';
  error: string | null;
}

export function usePickerList<I>(path: string, query?: PickerQuery): PickerList<I> {
  const address = pickerAddress(path, query);
  const [state, setState] = useState<LoadState<I>>({ address, items: [], status: 'idle', error: null });
  const latest = useRef({ address, state });
  latest.current = { address, state };

  const ensureLoaded = useCallback(() => {
    const { state: now } = latest.current;
    if (now.address === address && (now.status === 'loading' || now.status === 'loaded')) return;
    setState({ address, items: [], status: 'loading', error: null });
    const at = address.indexOf('?');
    const requestPath = at < 0 ? address : address.slice(0, at);
    const requestQuery = at < 0 ? undefined : Object.fromEntries(new URLSearchParams(address.slice(at + 1)));
    loadPickerList(address, () => api.get(requestPath, requestQuery)).then(
      (items) => {
        if (latest.current.address === address) setState({ address, items: items as I[], status: 'loaded', error: null });
      },
      (error: unknown) => {
        if (latest.current.address === address) setState({ address, items: [], status: 'failed', error: errorMessage(error) });
      },
    );
  }, [address]);

  // Another address (another auxiliary type, say) shows nothing until its own list is loaded.
  const fresh = state.address === address;
  return {
    items: fresh ? state.items : [],
    loading: fresh && state.status === 'loading',
    error: fresh ? state.error : null,
    ensureLoaded,
  };
}
