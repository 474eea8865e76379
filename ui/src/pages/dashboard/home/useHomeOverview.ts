import { useQuery } from '@tanstack/react-query';
import { useEffect } from 'react';
import { showError } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { numberOf } from '@/core/money/money';
import { accountingKeys } from '@/pages/accounting/accountingKeys';
import { homeApi } from './homeApi';
import { accountFigures, EMPTY_FIGURES, monthFigures, periodFigures, type FigureGroup, type HomeFigures } from './homeFigures';

const homeKeys = {
  all: (orgId: string) => ['home', orgId] as const,
  // Under the accounting keys: closing, reopening or adding a period reloads all of accounting, and the
  // card's current and unclosed periods must follow even while this tab waits hidden behind another.
  figures: (orgId: string) => [...accountingKeys.all(orgId), 'home', 'figures'] as const,
  recentDays: (orgId: string) => [...homeKeys.all(orgId), 'recentDays'] as const,
};

/**
 * The four groups one after another, each with its own failure: a group that fails is reported and
 * flagged, and the others still show. A cancelled load (a refresh over it, the page closing) is
 * thrown away without a word.
 */
async function loadFigures(signal: AbortSignal): Promise<HomeFigures> {
  const figures: HomeFigures = { ...EMPTY_FIGURES, failed: { ...EMPTY_FIGURES.failed } };
  const attempt = async (group: FigureGroup, load: () => Promise<void>) => {
    signal.throwIfAborted();
    try {
      await load();
    } catch (error) {
      if (signal.aborted) throw error;
      figures.failed[group] = true;
      showError(error);
    }
  };
  await attempt('accounts', async () => {
    figures.accounts = accountFigures(await homeApi.accounts(signal));
  });
  await attempt('month', async () => {
    figures.month = monthFigures(await homeApi.monthTotals(signal));
  });
  await attempt('vouchers', async () => {
    figures.draftVouchers = numberOf(await homeApi.pendingReviewTotal(signal));
  });
  await attempt('periods', async () => {
    figures.periods = periodFigures(await homeApi.periods(signal));
  });
  return figures;
}

// Never stale, so nothing but a new visit (a tab opened again) or the refresh button loads it.
const loadOnEntry = { staleTime: Infinity, refetchOnMount: 'always' } as const;

/**
 * The overview's figures and recent journal days, loaded side by side when the page opens, again on
 * `refresh`, and the figures again when the accounting pages reload everything of theirs (a period
 * closed or reopened); a voucher saved or a payment made elsewhere waits for the refresh button.
 */
export function useHomeOverview() {
  const orgId = useOrgId();
  const figures = useQuery({ queryKey: homeKeys.figures(orgId), queryFn: ({ signal }) => loadFigures(signal), ...loadOnEntry });
  const recent = useQuery({ queryKey: homeKeys.recentDays(orgId), queryFn: ({ signal }) => homeApi.recentDays(signal), ...loadOnEntry });

  useEffect(() => {
    if (recent.error) showError(recent.error);
  }, [recent.error]);

  const days = recent.isError ? [] : (recent.data ?? []);
  return {
    figures: figures.data ?? null,
    figuresLoading: figures.isFetching,
    days: days.map((day, index) => ({ ...day, id: `${index}:${day.createtime}` })),
    daysLoading: recent.isFetching,
    loading: figures.isFetching || recent.isFetching,
    refresh: () => {
      void figures.refetch();
      void recent.refetch();
    },
  };
}
