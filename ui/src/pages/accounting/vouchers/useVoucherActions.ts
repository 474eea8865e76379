import { useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { accountingApi, type VoucherBatchAction } from '../accountingApi';
import { accountingKeys, accountingMutations } from '../accountingKeys';
import { voucherExportFilter, type VoucherFilter } from './voucherFilter';

export interface VoucherActionsInput {
  /** The vouchers selected on the page shown. */
  selectedIds: string[];
  clearSelection: () => void;
  /** The searched filter, whose rows are shown. */
  applied: VoucherFilter;
}

/**
 * Review, post, delete and export. Each asks first where it must, says how it went, and runs one at a
 * time: a second click while one is on its way sends nothing. A change invalidates every cached
 * voucher list and voucher of the organisation, so whatever is shown next is read again.
 */
export function useVoucherActions({ selectedIds, clearSelection, applied }: VoucherActionsInput) {
  const { t } = useTranslation('vouchers');
  const orgId = useOrgId();
  const client = useQueryClient();
  const invalidateVouchers = () => client.invalidateQueries({ queryKey: accountingKeys.vouchers(orgId) });

  const batch = useExclusiveMutation({
    mutationKey: accountingMutations.voucherBatch(orgId),
    mutationFn: ({ action, voucherIds }: { action: VoucherBatchAction; voucherIds: string[] }) => accountingApi.vouchers.batch(action, voucherIds),
    // Posting moves the books: ledgers and balances already read are read again when next shown.
    onSettled: () => Promise.all([invalidateVouchers(), client.invalidateQueries({ queryKey: accountingKeys.books(orgId) })]),
  });
  const remove = useExclusiveMutation({
    mutationKey: accountingMutations.voucherDelete(orgId),
    mutationFn: (voucherId: string) => accountingApi.vouchers.remove(voucherId),
    onSettled: invalidateVouchers,
  });
  const exporting = useExclusiveMutation({
    mutationKey: [...accountingKeys.vouchers(orgId), 'export'],
    mutationFn: () => accountingApi.entries.export(voucherExportFilter(applied)),
  });

  const runBatch = (action: VoucherBatchAction) => {
    if (batch.inFlight()) return;
    const voucherIds = selectedIds;
    if (voucherIds.length === 0) return void showError(t(`list.${action}SelectFirst`));
    if (!confirmAction(t(`list.${action}Confirm`))) return;
    batch.run(
      { action, voucherIds },
      {
        onSuccess: (done) => {
          // A 2xx alone does not prove every voucher moved: only the count the service reports does. A
          // shortfall keeps the selection so the user can see which vouchers are still waiting.
          if (done !== voucherIds.length) return void showError(t(`list.${action}Partial`, { done: done ?? 0, total: voucherIds.length }));
          showSuccess(t(`list.${action}Success`));
          clearSelection();
        },
        onError: (error) => showError(error, t(`list.${action}Failed`)),
      },
    );
  };

  const deleteVoucher = (voucherId: string) => {
    if (remove.inFlight() || !confirmAction(t('list.deleteConfirm'))) return;
    remove.run(voucherId, {
      onSuccess: () => showSuccess(t('list.deleteSuccess')),
      onError: (error) => showError(error, t('list.deleteFailed')),
    });
  };

  const exportEntries = () => exporting.run(undefined, { onError: (error) => showError(error, t('common.exportFailed')) });

  return {
    approve: () => runBatch('approve'),
    unapprove: () => runBatch('unapprove'),
    pass: () => runBatch('pass'),
    batchPending: batch.pending,
    deleteVoucher,
    deletePending: remove.pending,
    exportEntries,
    exportPending: exporting.pending,
  };
}
