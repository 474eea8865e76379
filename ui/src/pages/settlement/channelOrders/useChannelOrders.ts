import { useTranslation } from 'react-i18next';
import { useOrgId } from '@/core/auth/useOrgId';
import { EMPTY_CHANNEL_SUMMARY, ledgerApi, type ChannelOrder, type ChannelOrderBody, type ChannelSummary } from '../ledgerApi';
import { ledgerKeys, ledgerMutations } from '../ledgerKeys';
import { useLedgerList } from '../useLedgerList';

/**
 * The channel-order list and the summary, requested together (the page waits for both), with the
 * saves and deletes. A failed load empties the rows but keeps the total and the cards.
 */
export function useChannelOrders() {
  const { t } = useTranslation('analysis');
  const orgId = useOrgId();
  const list = useLedgerList<ChannelOrder, ChannelOrderBody, ChannelSummary>({
    key: ledgerKeys.channelOrders(orgId),
    mutationKey: ledgerMutations.channelOrder(orgId),
    load: async (search, signal) => {
      const [page, summary] = await Promise.all([ledgerApi.channelOrders.list(search, signal), ledgerApi.channelOrders.summary(signal)]);
      return { page, extra: summary };
    },
    save: ledgerApi.channelOrders.save,
    remove: ledgerApi.channelOrders.delete,
    texts: () => ({ saved: t('channelOrders.toast.saved'), deleted: t('channelOrders.toast.deleted') }),
    keepTotalOnError: true,
  });
  return { ...list, summary: list.extra ?? EMPTY_CHANNEL_SUMMARY };
}
