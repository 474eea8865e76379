import { useQuery } from '@tanstack/react-query';
import type { EChartsCoreOption } from 'echarts/core';
import { useCallback, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { storedWord } from '@/core/i18n/storedWords';
import { EChart } from '@/components/charts/EChart';
import { thisMonth } from '@/components/dateField/dateText';
import { formatAmount } from '@/components/format/formatAmount';
import { useOrgId } from '@/core/auth/useOrgId';
import { fundsApi, type StatsQuery } from '../fundsApi';
import { fundsKeys } from '../fundsKeys';
import { balanceOf, lineBuckets, ringSlices } from './accountRules';

const INCOME = '#16A34A';
const EXPENSE = '#DC2626';
const RING = ['#475569', '#0EA5E9', '#16A34A', '#D97706', '#8B5CF6', '#EC4899', '#0D9488', '#64748B'];

const currentYear = () => String(new Date().getFullYear());

/** Month totals (always the current month), the line by month or by day, and the expense ring. */
export function StatisticsCard({ accountId }: { accountId: string }) {
  const { t } = useTranslation('funds');
  const orgId = useOrgId();
  const [mode, setMode] = useState<'year' | 'month'>('year');
  const [period, setPeriod] = useState(currentYear);
  const acc = accountId || undefined;
  const [year, month] = mode === 'year' ? [period, undefined] : [period.split('-')[0], period.split('-')[1]];
  const query: StatsQuery = { acc, year, month };
  const stats = [...fundsKeys.journal(orgId), 'stats'] as const;

  const totals = useQuery({ queryKey: [...stats, 'month', acc ?? ''], queryFn: ({ signal }) => fundsApi.stats.monthTotals(acc, signal) });
  const line = useQuery({ queryKey: [...stats, 'line', query], queryFn: ({ signal }) => fundsApi.stats.line(query, signal) });
  const pie = useQuery({ queryKey: [...stats, 'pie', query], queryFn: ({ signal }) => fundsApi.stats.pie(query, signal) });

  const buckets = lineBuckets(line.data ?? {});
  const ring = ringSlices(pie.data ?? []);
  const bucketLabel = mode === 'year' ? 'account.bucketMonth' : 'account.bucketDay';

  const lineOption = useCallback(
    (dark: boolean): EChartsCoreOption => {
      const muted = dark ? '#A1A1AA' : '#8E8EA0';
      return {
        grid: { left: 48, right: 24, top: 24, bottom: 36 },
        tooltip: { trigger: 'axis' },
        xAxis: { type: 'category', data: buckets.map((b) => t(bucketLabel, { n: b.n })), axisLabel: { color: muted, fontSize: 10 } },
        yAxis: { type: 'value', axisLabel: { color: muted, fontSize: 10 }, splitLine: { lineStyle: { color: dark ? '#3F3F46' : '#E5E8EB' } } },
        series: [
          { name: t('account.income'), type: 'line', data: buckets.map((b) => b.income), color: INCOME, symbolSize: 5, lineStyle: { width: 2 } },
          { name: t('account.expense'), type: 'line', data: buckets.map((b) => b.expense), color: EXPENSE, symbolSize: 5, lineStyle: { width: 2 } },
        ],
      };
    },
    // The data, not the objects, decide a redraw.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [JSON.stringify(buckets), bucketLabel, t],
  );
  const ringOption = useCallback(
    (dark: boolean): EChartsCoreOption => ({
      tooltip: { trigger: 'item' },
      color: RING,
      series: [
        {
          type: 'pie',
          radius: ['36%', '72%'],
          label: { show: false },
          itemStyle: { borderColor: dark ? '#18181B' : '#FFFFFF', borderWidth: 1 },
          data: ring.slices.map((s) => ({ name: storedWord(t, s.name), value: s.value })),
        },
      ],
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [JSON.stringify(ring.slices), t],
  );

  return (
    <section aria-label={t('account.statistics')} className="rounded-2xl border border-divider bg-content1 p-4">
      <div className="mb-4 flex flex-wrap items-center justify-between gap-3">
        <h2 className="text-base font-semibold">{t('account.statistics')}</h2>
        <div className="flex items-center gap-2">
          <div role="tablist" className="flex rounded-lg bg-default-100 p-0.5 text-sm">
            {(['year', 'month'] as const).map((m) => (
              <button
                key={m}
                type="button"
                role="tab"
                aria-selected={mode === m}
                onClick={() => {
                  setMode(m);
                  setPeriod(m === 'year' ? currentYear() : thisMonth());
                }}
                className={mode === m ? 'rounded-md bg-content1 px-3 py-1 shadow-sm' : 'px-3 py-1 text-default-500'}
              >
                {t(m === 'year' ? 'account.tabYear' : 'account.tabMonth')}
              </button>
            ))}
          </div>
          <input
            aria-label={t('account.selectPeriod')}
            type={mode === 'year' ? 'number' : 'month'}
            value={period}
            onChange={(e) => e.target.value && setPeriod(e.target.value)}
            className="h-8 w-36 rounded-lg border border-divider bg-content1 px-2 text-sm"
          />
        </div>
      </div>
      <div className="grid gap-4 lg:grid-cols-3">
        <div className="lg:col-span-2">
          <div className="mb-3 flex flex-wrap gap-3">
            <div className="rounded-xl bg-default-100 px-4 py-2">
              <p className="text-lg font-semibold tabular-nums">{formatAmount(balanceOf(totals.data?.outsum))}</p>
              <p className="text-xs text-default-500">{t('account.monthExpense')}</p>
            </div>
            <div className="rounded-xl bg-default-100 px-4 py-2">
              <p className="text-lg font-semibold tabular-nums">{formatAmount(balanceOf(totals.data?.insum))}</p>
              <p className="text-xs text-default-500">{t('account.monthIncome')}</p>
            </div>
            <div className="ml-auto flex items-center gap-3 text-xs text-default-600">
              <span className="flex items-center gap-1">
                <span className="size-2 rounded-full bg-success" aria-hidden />
                {t('account.income')}
              </span>
              <span className="flex items-center gap-1">
                <span className="size-2 rounded-full bg-danger" aria-hidden />
                {t('account.expense')}
              </span>
            </div>
          </div>
          {buckets.length ? (
            <EChart option={lineOption} height={260} ariaLabel={t('account.statistics')} />
          ) : (
            <p className="flex h-[260px] items-center justify-center text-sm text-default-500">{t('account.noData')}</p>
          )}
        </div>
        <div>
          <h3 className="text-sm font-medium">{t('account.expenseItems')}</h3>
          <p className="mt-1 text-lg font-semibold tabular-nums">
            {formatAmount(ring.total)} <span className="text-xs font-normal text-default-500">{t('account.totalAmount')}</span>
          </p>
          {ring.slices.length && ring.total > 0 ? (
            <>
              <EChart option={ringOption} height={220} ariaLabel={t('account.expenseItems')} className="max-w-[240px]" />
              <ul className="flex flex-wrap gap-x-3 gap-y-1 text-xs">
                {ring.slices.map((s, i) => (
                  <li key={s.name} className="flex items-center gap-1">
                    <span className="size-2 rounded-full" style={{ background: RING[i % RING.length] }} aria-hidden />
                    <span className="text-default-500">{storedWord(t, s.name)}</span>
                    <span className="tabular-nums">{formatAmount(s.value)}</span>
                  </li>
                ))}
              </ul>
            </>
          ) : (
            <p className="flex h-[220px] items-center justify-center text-sm text-default-500">{t('account.noExpenseItems')}</p>
          )}
        </div>
      </div>
    </section>
  );
}
