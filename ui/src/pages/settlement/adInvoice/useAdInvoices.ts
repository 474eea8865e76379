import { useTranslation } from 'react-i18next';
import { useOrgId } from '@/core/auth/useOrgId';
import { ledgerApi, type AdInvoice, type AdInvoiceBody } from '../ledgerApi';
import { ledgerKeys, ledgerMutations } from '../ledgerKeys';
import { useLedgerList } from '../useLedgerList';

/** The ad-invoice list with its search and status filter, and its saves and deletes. */
export function useAdInvoices() {
  const { t } = useTranslation('settlement');
  const orgId = useOrgId();
  return useLedgerList<AdInvoice, AdInvoiceBody, null>({
    key: ledgerKeys.adInvoices(orgId),
    mutationKey: ledgerMutations.adInvoice(orgId),
    load: async (search, signal) => ({ page: await ledgerApi.adInvoices.list(search, signal), extra: null }),
    save: ledgerApi.adInvoices.save,
    remove: ledgerApi.adInvoices.delete,
    texts: () => ({ saved: t('adInvoices.toast.saved'), deleted: t('adInvoices.toast.deleted') }),
  });
}
