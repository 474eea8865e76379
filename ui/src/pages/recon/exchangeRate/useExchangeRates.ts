import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showFailureNotice, showNotice, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { exchangeRateApi, type CurrencyRate } from './exchangeRateApi';
import { hasOwnRecord, localDay, planRateSave } from './rateEditing';

const ratesKey = (orgId: string) => ['recon', orgId, 'exchangeRates'] as const;

/** The day's rates, the one open editor, saving a company rate and exporting the day's report. */
export function useExchangeRates() {
  const { t } = useTranslation('recon');
  const orgId = useOrgId();
  const client = useQueryClient();
  const [day, setDay] = useState(localDay);
  const [editing, setEditing] = useState<{ name: string; text: string } | null>(null);
  const [exporting, setExporting] = useState(false);
  const dayKey = [...ratesKey(orgId), day] as const;

  const rates = useQuery({ queryKey: dayKey, queryFn: ({ signal }) => exchangeRateApi.day(day, signal), retry: false });
  const tRef = useRef(t);
  tRef.current = t;
  useEffect(() => {
    if (rates.error) showFailureNotice(tRef.current('exchangeRate.toast.loadFailed'), rates.error);
  }, [rates.error]);

  const save = useExclusiveMutation({ mutationKey: [...ratesKey(orgId), 'save'], mutationFn: exchangeRateApi.save });

  const confirm = (row: CurrencyRate) => {
    if (!editing) return;
    const plan = planRateSave(row, editing.text, day);
    if (plan.kind === 'invalid') return void showNotice({ title: t('exchangeRate.toast.rateInvalid'), color: 'warning' });
    const hadRecord = hasOwnRecord(row);
    save.run(plan.body, {
      onSuccess: async () => {
        showSuccess(t(plan.kind === 'clear' ? 'exchangeRate.toast.deleteCustomRate' : 'exchangeRate.toast.saveSuccess'));
        setEditing(null);
        // A new record's id arrives only with a reload; a changed rate is put in place.
        if (plan.kind === 'clear' || !hadRecord) return void (await client.invalidateQueries({ queryKey: dayKey }));
        client.setQueryData<CurrencyRate[]>(dayKey, (rows) => rows?.map((r) => (r.name === row.name ? { ...r, myprice: plan.value } : r)));
      },
      onError: (error) => showFailureNotice(t('exchangeRate.toast.saveFailed'), error),
    });
  };

  const exportDay = async () => {
    setExporting(true);
    try {
      await exchangeRateApi.export(day, t('exchangeRate.exportFileName', { date: day }));
    } catch (error) {
      showFailureNotice(t('exchangeRate.toast.exportFailed'), error);
    } finally {
      setExporting(false);
    }
  };

  const rows = rates.error ? [] : (rates.data ?? []);
  return {
    day,
    setDay: (next: string) => {
      setEditing(null);
      setDay(next);
    },
    rows,
    loading: rates.isFetching,
    /** The day answered and had no rates (not shown after a failure). */
    noRates: !rates.isFetching && !rates.error && rates.data !== undefined && rates.data.length === 0,
    editing,
    open: (name: string, text: string) => setEditing({ name, text }),
    type: (text: string) => setEditing((current) => (current ? { ...current, text } : current)),
    close: () => setEditing(null),
    confirm,
    saving: save.pending,
    exporting,
    exportDay,
  };
}
