import { useIsMutating, useMutation, useQueryClient, type MutateOptions, type MutationKey, type UseMutationOptions } from '@tanstack/react-query';

export type ExclusiveMutationOptions<TData, TVariables> = UseMutationOptions<TData, Error, TVariables> & { mutationKey: MutationKey };

/**
 * A mutation that runs one at a time per key: `run` sends nothing while another with the same key is
 * in flight, and `pending` disables its buttons (in every component using the key). The check reads
 * the mutation cache, which marks a mutation pending inside the call that starts it, so even the
 * second click of a double click, handled before React has drawn the disabled button, finds it.
 */
export function useExclusiveMutation<TData, TVariables>(options: ExclusiveMutationOptions<TData, TVariables>) {
  const client = useQueryClient();
  const mutation = useMutation(options);
  const running = useIsMutating({ mutationKey: options.mutationKey }) > 0;

  /** Starts the mutation; false when one with the same key is still in flight and nothing was sent. */
  const run = (variables: TVariables, callbacks?: MutateOptions<TData, Error, TVariables>): boolean => {
    if (client.isMutating({ mutationKey: options.mutationKey }) > 0) return false;
    mutation.mutate(variables, callbacks);
    return true;
  };
  /** Like `run`, as a promise of the answer; undefined when nothing was sent. */
  const runAsync = (variables: TVariables): Promise<TData> | undefined => {
    if (client.isMutating({ mutationKey: options.mutationKey }) > 0) return undefined;
    return mutation.mutateAsync(variables);
  };
  return { run, runAsync, pending: running || mutation.isPending, mutation };
}
