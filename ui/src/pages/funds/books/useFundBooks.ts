import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { showError } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { fundsKeys } from '../fundsKeys';
import { fundBooksApi, type FundBookSettings, type LinkChange } from './fundBooksApi';

/**
 * The links, their save, funds against books for one month, when documents are booked, and generating a month's
 * vouchers; a save or a generation reloads the check too.
 */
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
  const settings = useQuery({ queryKey: [...fundsKeys.all(orgId), 'bookSettings'], queryFn: () => fundBooksApi.settings() });
  const save = useMutation({
    mutationFn: (changes: LinkChange[]) => fundBooksApi.saveLinks(changes),
    onSuccess: (saved) => {
      client.setQueryData([...fundsKeys.all(orgId), 'bookLinks'], saved);
      void client.invalidateQueries({ queryKey: [...fundsKeys.all(orgId), 'bookCheck'] });
    },
    onError: (error) => showError(error),
  });
  const saveSettings = useMutation({
    mutationFn: (next: FundBookSettings) => fundBooksApi.saveSettings(next),
    onSuccess: (saved) => client.setQueryData([...fundsKeys.all(orgId), 'bookSettings'], saved),
    onError: (error) => showError(error),
  });
  const generate = useMutation({
    mutationFn: () => fundBooksApi.generate(month),
    onSuccess: () => client.invalidateQueries({ queryKey: [...fundsKeys.all(orgId), 'bookCheck'] }),
    onError: (error) => showError(error),
  });
  useEffect(() => {
    if (links.error) showError(links.error);
  }, [links.error]);
  return { links, check, save, settings, saveSettings, generate };
}
