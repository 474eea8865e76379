import { useTranslation } from 'react-i18next';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { api } from '@/core/api/api';
import { voucherExportBody, type VoucherFilter } from './voucherFilter';

export type BatchAction = 'approve' | 'pass';

const BATCH_PATHS: Record<BatchAction, string> = {
  approve: 'finance/accounting/vouchers/approve',
  pass: 'finance/accounting/vouchers/passVouchers',
};

/** How many vouchers the service says it moved; undefined when its answer does not say. */
function movedCount(answer: unknown): number | undefined {
  const count = (answer as { count?: unknown } | null | undefined)?.count;
  return typeof count === 'number' && Number.isInteger(count) ? count : undefined;
}

export interface VoucherActionsInput {
  /** The vouchers selected on the page shown. */
  selectedIds: string[];
  clearSelection: () => void;
  reload: () => Promise<void>;
  applied: VoucherFilter;
}

/** Review, post, delete and export: each asks first where it must and says how it went. */
export function useVoucherActions({ selectedIds, clearSelection, reload, applied }: VoucherActionsInput) {
  const { t } = useTranslation('vouchers');

  const runBatch = async (action: BatchAction) => {
    if (selectedIds.length === 0) return void showError(t(`list.${action}SelectFirst`));
    if (!confirmAction(t(`list.${action}Confirm`))) return;
    let answer: unknown;
    try {
      answer = await api.post(BATCH_PATHS[action], selectedIds);
    } catch (error) {
      return void showError(error, t(`list.${action}Failed`));
    }
    // A 2xx alone does not prove every voucher moved: only the count the service reports does. A
    // shortfall keeps the selection so the user can see which vouchers are still waiting.
    const done = movedCount(answer);
    if (done !== selectedIds.length) {
      showError(t(`list.${action}Partial`, { done: done ?? 0, total: selectedIds.length }));
      return reload();
    }
    showSuccess(t(`list.${action}Success`));
    clearSelection();
    await reload();
  };

  const deleteVoucher = async (voucherId: string) => {
    if (!confirmAction(t('list.deleteConfirm'))) return;
    try {
      await api.delete(`finance/accounting/vouchers/${encodeURIComponent(voucherId)}`);
    } catch (error) {
      return void showError(error, t('list.deleteFailed'));
    }
    showSuccess(t('list.deleteSuccess'));
    await reload();
  };

  const exportEntries = async () => {
    try {
      await api.download('finance/accounting/entries/export', voucherExportBody(applied), `vouchersEntries_${Date.now()}.xlsx`);
    } catch (error) {
      showError(error, t('common.exportFailed'));
    }
  };

  return {
    approve: () => runBatch('approve'),
    pass: () => runBatch('pass'),
    deleteVoucher,
    exportEntries,
  };
}
