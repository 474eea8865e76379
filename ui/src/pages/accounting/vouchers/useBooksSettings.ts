import { useQuery, useQueryClient } from '@tanstack/react-query';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { accountingApi, type VoucherSettings } from '../accountingApi';
import { accountingKeys, accountingMutations } from '../accountingKeys';

export type BooksSwitch = keyof VoucherSettings;

/**
 * The books' settings, read once `enabled` turns on (a menu opened), and a toggle that sends only
 * the switch it flips, so the subjects page and the voucher list never overwrite each other's.
 */
export function useBooksSettings(enabled: boolean, messages: { saved: string; failed: string }) {
  const orgId = useOrgId();
  const client = useQueryClient();
  const settings = useQuery({
    queryKey: accountingKeys.voucherSettings(orgId),
    queryFn: ({ signal }) => accountingApi.vouchers.settings(signal),
    enabled,
  });
  const save = useExclusiveMutation({
    mutationKey: accountingMutations.voucherSettings(orgId),
    mutationFn: (change: Partial<VoucherSettings>) => accountingApi.vouchers.saveSettings(change),
    onSettled: () => client.invalidateQueries({ queryKey: accountingKeys.voucherSettings(orgId) }),
  });
  const isOn = (key: BooksSwitch) => settings.data?.[key] ?? false;
  const toggle = (key: BooksSwitch) =>
    save.run(
      { [key]: !isOn(key) },
      { onSuccess: () => showSuccess(messages.saved), onError: (error) => showError(error, messages.failed) },
    );
  return { isOn, toggle, ready: settings.isSuccess && !save.pending };
}
