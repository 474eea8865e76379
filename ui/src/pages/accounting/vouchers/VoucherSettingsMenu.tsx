import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Settings2 } from 'lucide-react';
import { Popover } from 'radix-ui';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { accountingApi, type VoucherSettings } from '../accountingApi';
import { accountingKeys, accountingMutations } from '../accountingKeys';

/** The organisation's voucher rules, read when the menu first opens and saved on each change. */
export function VoucherSettingsMenu() {
  const { t } = useTranslation('vouchers');
  const orgId = useOrgId();
  const client = useQueryClient();
  const [opened, setOpened] = useState(false);
  const settings = useQuery({
    queryKey: accountingKeys.voucherSettings(orgId),
    queryFn: ({ signal }) => accountingApi.vouchers.settings(signal),
    enabled: opened,
  });
  const save = useExclusiveMutation({
    mutationKey: accountingMutations.voucherSettings(orgId),
    mutationFn: (next: VoucherSettings) => accountingApi.vouchers.saveSettings(next),
    onSettled: () => client.invalidateQueries({ queryKey: accountingKeys.voucherSettings(orgId) }),
  });
  const separate = settings.data?.separatePreparerReviewer ?? false;
  const toggle = () =>
    save.run(
      { separatePreparerReviewer: !separate },
      { onSuccess: () => showSuccess(t('list.settingsSaved')), onError: (error) => showError(error, t('list.settingsFailed')) },
    );
  return (
    <Popover.Root onOpenChange={(open) => open && setOpened(true)}>
      <Popover.Trigger asChild>
        <Button size="sm" variant="outline">
          <Settings2 className="size-4" aria-hidden />
          {t('list.settings')}
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content align="end" sideOffset={6} className="z-50 rounded-lg border border-divider bg-content1 p-3 text-sm shadow-lg">
          <label className="flex cursor-pointer items-center gap-2">
            <input type="checkbox" className="size-4 accent-primary" checked={separate} disabled={!settings.isSuccess || save.pending} onChange={toggle} />
            {t('list.separatePreparerReviewer')}
          </label>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
