import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { EMPTY_CHANNEL_SUMMARY, ledgerApi, type ChannelOrder, type ChannelOrderBody, type ChannelSummary } from '../ledgerApi';
import { ledgerKeys, ledgerMutations } from '../ledgerKeys';
import { useLedgerList } from '../useLedgerList';

type SummaryAnswer = { summary: ChannelSummary } | { failure: unknown };

/**
 * The channel-order list and the summary, requested together (the page waits for both), with the
 * saves and deletes. A failed list load empties the rows but keeps the total and the cards. A
 * refused summary (an order in a currency without a rate, say) is shown and leaves the cards as they
 * were, but never hides the orders: they are what the user needs to see to mend it.
 */
export function useChannelOrders() {
  const { t } = useTranslation('analysis');
  const orgId = useOrgId();
  const list = useLedgerList<ChannelOrder, ChannelOrderBody, SummaryAnswer>({
    key: ledgerKeys.channelOrders(orgId),
    mutationKey: ledgerMutations.channelOrder(orgId),
    load: async (search, signal) => {
      const [page, extra] = await Promise.all([
        ledgerApi.channelOrders.list(search, signal),
        ledgerApi.channelOrders.summary(signal).then(
          (summary): SummaryAnswer => ({ summary }),
          (failure: unknown): SummaryAnswer => ({ failure }),
        ),
      ]);
      return { page, extra };
    },
    save: ledgerApi.channelOrders.save,
    remove: ledgerApi.channelOrders.delete,
    texts: () => ({ saved: t('channelOrders.toast.saved'), deleted: t('channelOrders.toast.deleted') }),
    keepTotalOnError: true,
  });
  const answer = list.extra;
  // The cards show the latest summary that arrived; a refusal leaves them at it.
  const lastSummary = useRef<ChannelSummary>(EMPTY_CHANNEL_SUMMARY);
  if (answer && 'summary' in answer) lastSummary.current = answer.summary;
  useEffect(() => {
    if (answer && 'failure' in answer) showError(answer.failure);
  }, [answer]);
  return { ...list, summary: lastSummary.current };
}
