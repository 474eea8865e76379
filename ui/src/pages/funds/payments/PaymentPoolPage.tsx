import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { showError } from '@/components/feedback/toasts';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDateTime } from '@/components/format/formatDate';
import { formatNumber } from '@/components/format/formatNumber';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { useOrgId } from '@/core/auth/useOrgId';
import { useStoredWord } from '@/core/i18n/storedWords';
import { orDash } from '@/components/format/orDash';
import { fundsKeys } from '../fundsKeys';
import { paymentsApi } from './paymentsApi';
import { poolGroupKey } from './paymentRules';

/** Reviewed requests waiting for payment, grouped by supplier with their totals. */
export function PaymentPoolPage() {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  const orgId = useOrgId();
  const navigate = useNavigate();
  const [search, setSearch] = useState('');
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const pool = useQuery({
    queryKey: [...fundsKeys.paymentForms(orgId), 'pool', search.trim()],
    queryFn: ({ signal }) => paymentsApi.pool(search, signal),
    placeholderData: keepPreviousData,
  });
  useEffect(() => {
    if (pool.error) showError(pool.error);
  }, [pool.error]);
  const data = pool.error ? undefined : pool.data;
  const summary = data?.summary;
  const toggle = (key: string) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (!next.delete(key)) next.add(key);
      return next;
    });

  const cards = [
    { label: t('paymentPool.summary.count'), value: formatNumber(summary?.count ?? 0) },
    { label: t('paymentPool.summary.amount'), value: formatAmount(summary?.amount ?? 0, 'CNY') },
    { label: t('paymentPool.summary.suppliers'), value: formatNumber(summary?.suppliers ?? 0) },
  ];

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('paymentPool.title')}
        description={t('paymentPool.description')}
        actions={
          <Button size="sm" variant="ghost" onClick={() => navigate('/funds/payment-request', { replace: true })}>
            {t('paymentPool.goPaymentRequest')}
          </Button>
        }
      />
      <div className="grid grid-cols-3 gap-4">
        {cards.map((card) => (
          <div key={card.label} role="group" aria-label={card.label} className="rounded-2xl border border-divider bg-content1 p-4">
            <p className="text-sm text-default-500">{card.label}</p>
            <p className="mt-2 text-2xl font-semibold tabular-nums text-foreground">{card.value}</p>
          </div>
        ))}
      </div>
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <Input
          className="w-60"
          placeholder={t('paymentPool.searchPlaceholder')}
          aria-label={t('paymentPool.searchAria')}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        {pool.isFetching ? (
          <div className="flex h-32 items-center justify-center gap-2 text-default-500" role="status">
            <Spinner className="size-5" />
            {t('common.loading')}
          </div>
        ) : !data || data.groups.length === 0 ? (
          <p className="py-10 text-center text-sm text-default-500">{t('paymentPool.empty')}</p>
        ) : (
          <div className="flex flex-col gap-3">
            {data.groups.map((group, index) => {
              const key = poolGroupKey(group.supplierId);
              const open = expanded.has(key);
              return (
                <div key={`${key}-${index}`} className="rounded-xl border border-divider">
                  <button type="button" aria-expanded={open} onClick={() => toggle(key)} className="flex w-full items-center gap-3 px-4 py-3 text-left">
                    <span className="rounded-full bg-primary-50 px-2 py-0.5 text-xs font-medium text-primary">{t('paymentPool.supplierChip')}</span>
                    <span className="font-medium">{group.supplierName || t('paymentPool.unassignedSupplier')}</span>
                    <span className="text-sm text-default-500">{t('paymentPool.formCount', { n: group.count ?? 0, count: group.count ?? 0 })}</span>
                    <span className="ml-auto tabular-nums font-semibold">{formatAmount(group.amount ?? 0, 'CNY')}</span>
                    <span aria-hidden>{open ? '▾' : '▸'}</span>
                  </button>
                  {open && (
                    <table className="w-full border-t border-divider text-sm">
                      <thead className="text-left text-default-500">
                        <tr>
                          <th className="px-4 py-2">{t('paymentPool.cols.number')}</th>
                          <th className="px-4 py-2">{t('paymentPool.cols.purnumber')}</th>
                          <th className="px-4 py-2">{t('paymentPool.cols.paymethod')}</th>
                          <th className="px-4 py-2">{t('paymentPool.cols.audittime')}</th>
                          <th className="px-4 py-2 text-right">{t('paymentPool.cols.amount')}</th>
                        </tr>
                      </thead>
                      <tbody>
                        {(group.forms ?? []).map((form) => (
                          <tr key={form.id} className="border-t border-divider">
                            <td className="px-4 py-2">{orDash(form.number)}</td>
                            <td className="px-4 py-2">{orDash(form.purnumber)}</td>
                            <td className="px-4 py-2">{orDash(word(form.paymethod))}</td>
                            <td className="px-4 py-2">{formatDateTime(form.audittime)}</td>
                            <td className="px-4 py-2 text-right tabular-nums">{formatAmount(form.amount, 'CNY')}</td>
                          </tr>
                        ))}
                      </tbody>
                    </table>
                  )}
                </div>
              );
            })}
          </div>
        )}
      </section>
    </div>
  );
}
