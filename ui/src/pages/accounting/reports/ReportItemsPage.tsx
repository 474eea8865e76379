import { useQuery } from '@tanstack/react-query';
import { Printer, Search } from 'lucide-react';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { useOrgId } from '@/core/auth/useOrgId';
import { PeriodControls } from './PeriodControls';
import { reportApi, type StatementRequest } from './reportApi';
import { byLineNumber, monthLabel, type AmountUnit } from './reportFormat';
import { reportKeys } from './reportKeys';
import { StatementPrint } from './StatementPrint';
import { comparisonOf, comparisonRequest, templateComparison } from './comparison';
import { StatementTable } from './StatementTable';
import { useReportTemplateList } from './useReportTemplateList';
import { useStatementLedger } from './useStatementLedger';
import { useMonthsKeepChoice, usePeriodMonths } from './usePeriodMonths';

/** One statement per template tab, for a month, an optional comparison month and a unit. */
export function ReportItemsPage() {
  const { t } = useTranslation('ledger');
  const orgId = useOrgId();
  const months = usePeriodMonths();
  const { templates, loading } = useReportTemplateList(t('reportItems.loadTemplatesFailed'));
  const [selected, setSelected] = useState('');
  const [period, setPeriod] = useState(months[0].value);
  const [comparePeriod, setComparePeriod] = useState('');
  useMonthsKeepChoice(months, period, setPeriod, comparePeriod, setComparePeriod);
  const [unit, setUnit] = useState<AmountUnit>('1');
  // What the table shows was asked with these; the controls alone change nothing until Query.
  const [asked, setAsked] = useState<{ request: StatementRequest; count: number } | null>(null);
  const [printing, setPrinting] = useState(false);
  const openLedger = useStatementLedger(asked?.request.period);

  const ask = useCallback(
    (templateCode: string, compare: string = comparePeriod) =>
      setAsked((last) => ({
        request: { period, ...comparisonRequest(compare), templateCode, amountUnit: unit },
        count: (last?.count ?? 0) + 1,
      })),
    [period, comparePeriod, unit],
  );

  // A standard's template opens beside the comparison its printed form carries.
  const open = useCallback(
    (code: string) => {
      const own = templateComparison(templates.find((tpl) => tpl.templateCode === code));
      if (own) setComparePeriod(own);
      setSelected(code);
      ask(code, own ?? comparePeriod);
    },
    [templates, ask, comparePeriod],
  );

  const firstCode = templates[0]?.templateCode ?? '';
  useEffect(() => {
    if (!selected && firstCode) open(firstCode);
  }, [selected, firstCode, open]);

  const statement = useQuery({
    queryKey: asked ? reportKeys.statement(orgId, asked.request, asked.count) : reportKeys.all(orgId),
    queryFn: ({ signal }) => reportApi.generate(asked!.request, signal),
    enabled: asked !== null,
    retry: false,
  });
  useEffect(() => {
    if (statement.error) showError(statement.error, t('reportItems.loadReportFailed'));
  }, [statement.error, t]);
  const lines = useMemo(() => (statement.error ? [] : byLineNumber(statement.data ?? [])), [statement.data, statement.error]);
  const shownUnit = (asked?.request.amountUnit ?? unit) as AmountUnit;
  const chosen = templates.find((tpl) => tpl.templateCode === selected);

  const handleTab = (code: string) => open(code);
  const handleDonePrinting = useCallback(() => setPrinting(false), []);

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('reportItems.title')} description={t('reportItems.description')} />
      <section className="rounded-2xl border border-divider bg-content1 p-4">
        {loading ? (
          <div className="flex justify-center py-10">
            <Spinner className="size-6" />
          </div>
        ) : templates.length === 0 ? (
          <p className="py-10 text-center text-sm text-default-500">{t('reportItems.emptyTemplates')}</p>
        ) : (
          <div className="flex flex-col gap-4">
            <div role="tablist" aria-label={t('reportItems.tabsAriaLabel')} className="flex flex-wrap gap-1 border-b border-divider">
              {templates.map((tpl) => {
                const code = tpl.templateCode ?? '';
                const active = code === selected;
                return (
                  <button
                    key={code}
                    type="button"
                    role="tab"
                    aria-selected={active}
                    onClick={() => handleTab(code)}
                    className={cn(
                      '-mb-px border-b-2 px-3 py-2 text-sm',
                      active ? 'border-primary font-medium text-primary' : 'border-transparent text-default-600 hover:text-foreground',
                    )}
                  >
                    {tpl.templateName}
                  </button>
                );
              })}
            </div>
            <div className="flex flex-wrap items-end gap-3">
              <PeriodControls
                texts="reportItems"
                months={months}
                period={period}
                comparePeriod={comparePeriod}
                unit={unit}
                onPeriodChange={setPeriod}
                onComparePeriodChange={setComparePeriod}
                onUnitChange={setUnit}
              />
              <Button onClick={() => selected && ask(selected)}>
                <Search className="size-4" aria-hidden />
                {t('reportItems.query')}
              </Button>
              <Button variant="outline" onClick={() => setPrinting(true)}>
                <Printer className="size-4" aria-hidden />
                {t('reportItems.print')}
              </Button>
            </div>
            <StatementTable lines={lines} unit={shownUnit} loading={statement.isFetching} texts="reportItems" onOpenLedger={openLedger} comparison={asked ? comparisonOf(asked.request) : ''} />
          </div>
        )}
      </section>
      {printing && (
        <StatementPrint
          title={chosen?.templateName ?? ''}
          periodLabel={monthLabel(months, asked?.request.period ?? period)}
          unit={shownUnit}
          lines={lines}
          texts="reportItems"
          comparison={asked ? comparisonOf(asked.request) : ''}
          onDone={handleDonePrinting}
        />
      )}
    </div>
  );
}
