import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { showError } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { fundsKeys } from '../fundsKeys';
import { fundBooksApi, type LinkChange } from './fundBooksApi';

/** The links, their save, and funds against books for one month; a save reloads the check too. */
export function useFundBooks(month: string) {
  const orgId = useOrgId();
  const client = useQueryClient();
  const links = useQuery({ queryKey: [...fundsKeys.all(orgId), 'bookLinks'], queryFn: () => fundBooksApi.links() });
  const check = useQuery({
    queryKey: [...fundsKeys.all(orgId), 'bookCheck', month],
    queryFn: () => fundBooksApi.check(month),
    enabled: month.length === 7,
    retry: false,
  });
  const save = useMutation({
    mutationFn: (changes: LinkChange[]) => fundBooksApi.saveLinks(changes),
    onSuccess: (saved) => {
      client.setQueryData([...fundsKeys.all(orgId), 'bookLinks'], saved);
      void client.invalidateQueries({ queryKey: [...fundsKeys.all(orgId), 'bookCheck'] });
    },
    onError: (error) => showError(error),
  });
  useEffect(() => {
    if (links.error) showError(links.error);
  }, [links.error]);
  return { links, check, save };
}
