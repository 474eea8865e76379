import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { accountingMutations } from '../accountingKeys';

/** One ledger's export, one at a time; a failure shows the service's message, else "导出失败". */
export function useLedgerExport(ledger: 'general' | 'detail' | 'subjectBalance', download: () => Promise<void>) {
  const { t } = useTranslation('ledger');
  const exporting = useExclusiveMutation({ mutationKey: accountingMutations.ledgerExport(useOrgId(), ledger), mutationFn: download });
  return {
    run: () => void exporting.run(undefined, { onError: (error) => showError(error, t('common.exportFailed')) }),
    pending: exporting.pending,
  };
}
