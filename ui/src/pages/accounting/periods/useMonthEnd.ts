import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useTranslation } from 'react-i18next';
import { showFailureNotice, showNotice } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { accountingKeys } from '../accountingKeys';
import { periodsApi, type MonthEndKind } from './periodsApi';
import { periodKeys } from './usePeriods';

/** A period's closing checklist, and generating its month-end vouchers, each answer saying what it made or replaced. */
export function useMonthEnd(periodId: string | null) {
  const { t } = useTranslation('settings');
  const orgId = useOrgId();
  const client = useQueryClient();
  const checklist = useQuery({
    queryKey: periodKeys.checklist(orgId, periodId ?? ''),
    queryFn: ({ signal }) => periodsApi.checklist(periodId ?? '', signal),
    enabled: periodId !== null,
    retry: false,
    staleTime: 0,
  });
  const month = checklist.data?.startDate.slice(0, 7) ?? '';
  const funds = useQuery({
    queryKey: [...periodKeys.checklist(orgId, periodId ?? ''), 'funds', month],
    queryFn: ({ signal }) => periodsApi.fundsCheck(month, signal),
    enabled: month !== '',
    retry: false,
    staleTime: 0,
  });
  const generate = useExclusiveMutation({
    mutationKey: [...periodKeys.all(orgId), 'generate'],
    mutationFn: ({ kind, id }: { kind: MonthEndKind; id: string }) => periodsApi.generate(kind, id),
  });

  const run = (kind: MonthEndKind) => {
    if (periodId === null) return;
    const name = t(`periods.monthEnd.kind.${kind}`);
    generate.run(
      { kind, id: periodId },
      {
        onSuccess: async (made) => {
          const title = !made?.voucherLabel
            ? t('periods.monthEnd.nothingToBook', { kind: name })
            : made.replacedLabel
              ? t('periods.monthEnd.generatedReplacing', { kind: name, label: made.voucherLabel, replaced: made.replacedLabel })
              : t('periods.monthEnd.generated', { kind: name, label: made.voucherLabel });
          showNotice({ title, color: 'success' });
          // A new voucher changes the voucher list, the books and every item of the checklist.
          await client.invalidateQueries({ queryKey: accountingKeys.all(orgId) });
        },
        onError: (error) => showFailureNotice(t('periods.monthEnd.generateFailed', { kind: name }), error),
      },
    );
  };

  const fundVouchers = useExclusiveMutation({
    mutationKey: [...periodKeys.all(orgId), 'generateFunds'],
    mutationFn: (forMonth: string) => periodsApi.generateFundVouchers(forMonth),
  });
  const runFunds = () => {
    if (month === '') return;
    fundVouchers.run(month, {
      onSuccess: async (made) => {
        if (made) {
          showNotice({ title: t('periods.monthEnd.fundVouchers.generated', { ...made }), color: made.refused.length ? 'warning' : 'success' });
          if (made.refused.length) showFailureNotice(t('periods.monthEnd.fundVouchers.refused'), new Error(made.refused.join(t('periods.monthEnd.separator'))));
        }
        await client.invalidateQueries({ queryKey: accountingKeys.all(orgId) });
        await client.invalidateQueries({ queryKey: periodKeys.checklist(orgId, periodId ?? '') });
      },
      onError: (error) => showFailureNotice(t('periods.monthEnd.fundVouchers.failed'), error),
    });
  };

  return {
    checklist,
    funds: funds.data ?? null,
    generate: run,
    generating: generate.pending,
    generateFundVouchers: runFunds,
    generatingFundVouchers: fundVouchers.pending,
  };
}
