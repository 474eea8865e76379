import { hashKey, useIsMutating, useMutation, useQueryClient, type MutateOptions, type MutationKey, type UseMutationOptions } from '@tanstack/react-query';
import { useCallback } from 'react';

export type ExclusiveMutationOptions<TData, TVariables> = UseMutationOptions<TData, Error, TVariables> & { mutationKey: MutationKey };

/**
 * A mutation that runs one at a time per key: `run` sends nothing while another with the same key is
 * in flight, and `pending` disables its buttons (in every component using the key). `inFlight` reads
 * the mutation cache, which marks a mutation pending inside the call that starts it, so even the
 * second click of a double click, handled before React has drawn the disabled button, finds it.
 */
export function useExclusiveMutation<TData, TVariables>(options: ExclusiveMutationOptions<TData, TVariables>) {
  const client = useQueryClient();
  const mutation = useMutation(options);
  const running = useIsMutating({ mutationKey: options.mutationKey }) > 0;
  const keyHash = hashKey(options.mutationKey);
  // Stable while the key is the same (read back from its hash), so effects may depend on it.
  const inFlight = useCallback(() => client.isMutating({ mutationKey: JSON.parse(keyHash) as MutationKey }) > 0, [client, keyHash]);

  /** Starts the mutation; false when one with the same key is still in flight and nothing was sent. */
  const run = (variables: TVariables, callbacks?: MutateOptions<TData, Error, TVariables>): boolean => {
    if (inFlight()) return false;
    mutation.mutate(variables, callbacks);
    return true;
  };
  return { run, inFlight, pending: running || mutation.isPending };
}
