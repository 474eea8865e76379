import { CheckCircle2, Play, Printer } from 'lucide-react';
import { useCallback, useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { PeriodControls, selectClass } from './PeriodControls';
import { reportApi, type ReportLine, type StatementRequest } from './reportApi';
import { byLineNumber, monthLabel, type AmountUnit } from './reportFormat';
import { reportMutations } from './reportKeys';
import { StatementPrint } from './StatementPrint';
import { comparisonRequest, templateComparison } from './comparison';
import { StatementTable } from './StatementTable';
import { useReportTemplateList } from './useReportTemplateList';
import { useStatementLedger } from './useStatementLedger';
import { useMonthsKeepChoice, usePeriodMonths } from './usePeriodMonths';

interface Generated {
  templateCode: string;
  period: string;
  unit: AmountUnit;
  lines: ReportLine[];
  /** The comparison asked for: a month, a comparison mode, or nothing. */
  comparison: string;
  /** Vouchers of the period not yet posted, which the statement leaves out. */
  unposted: number;
}

/** A titled statement generated on demand, validated first if wished, and printed. */
export function ReportGeneratePage() {
  const { t } = useTranslation('ledger');
  const orgId = useOrgId();
  const id = useId();
  const months = usePeriodMonths();
  const { templates, loading } = useReportTemplateList(t('reportGenerate.loadTemplatesFailed'));
  const [templateCode, setTemplateCode] = useState('');
  const [period, setPeriod] = useState(months[0].value);
  const [comparePeriod, setComparePeriod] = useState('');
  useMonthsKeepChoice(months, period, setPeriod, comparePeriod, setComparePeriod);
  const [unit, setUnit] = useState<AmountUnit>('1');
  const [generated, setGenerated] = useState<Generated | null>(null);
  const openLedger = useStatementLedger(generated?.period);
  const [printing, setPrinting] = useState(false);

  // A standard's template opens beside the comparison its printed form carries.
  const chooseTemplate = useCallback(
    (code: string) => {
      const own = templateComparison(templates.find((tpl) => tpl.templateCode === code));
      if (own) setComparePeriod(own);
      setTemplateCode(code);
    },
    [templates],
  );
  const firstCode = templates[0]?.templateCode ?? '';
  useEffect(() => {
    if (!templateCode && firstCode) chooseTemplate(firstCode);
  }, [templateCode, firstCode, chooseTemplate]);

  const validation = useExclusiveMutation({
    mutationKey: reportMutations.validate(orgId),
    mutationFn: (v: { templateCode: string; period: string }) => reportApi.validate(v.templateCode, v.period),
  });
  const generation = useExclusiveMutation({
    mutationKey: reportMutations.generate(orgId),
    mutationFn: (request: StatementRequest) => reportApi.generateStatement(request),
  });

  const handleValidate = () => {
    if (!templateCode) return void showError(null, t('reportGenerate.validateSelectTemplateFirst'));
    validation.run(
      { templateCode, period },
      {
        onSuccess: () => showSuccess(t('reportGenerate.validatePass')),
        onError: (error) => showError(error, t('reportGenerate.validateFailed')),
      },
    );
  };

  const handleGenerate = () => {
    if (!templateCode) return void showError(null, t('reportGenerate.generateSelectTemplateFirst'));
    if (!period) return void showError(null, t('reportGenerate.generateSelectPeriodFirst'));
    const request: StatementRequest = {
      templateCode,
      period,
      ...comparisonRequest(comparePeriod),
      amountUnit: unit,
      includeComparison: comparePeriod !== '',
      includeChartData: true,
    };
    generation.run(request, {
      onSuccess: ({ lines, unpostedVouchers }) => {
        setGenerated({ templateCode, period, unit, lines: byLineNumber(lines), comparison: comparePeriod, unposted: unpostedVouchers });
        showSuccess(t('reportGenerate.generateSuccess'));
      },
      onError: (error) => {
        setGenerated(null);
        showError(error, t('reportGenerate.generateFailed'));
      },
    });
  };
  const handleDonePrinting = useCallback(() => setPrinting(false), []);

  const title = templates.find((tpl) => tpl.templateCode === generated?.templateCode)?.templateName || t('reportGenerate.defaultReportTitle');
  const periodText = generated ? monthLabel(months, generated.period) : '';

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('reportGenerate.title')} description={t('reportGenerate.description')} />
      <section className="flex flex-wrap items-end gap-3 rounded-2xl border border-divider bg-content1 p-4">
        <label className="flex flex-col gap-1.5 text-sm text-default-600" htmlFor={`${id}-template`}>
          {t('reportGenerate.fieldTemplate')}
          <span className="flex items-center gap-2">
            <select
              id={`${id}-template`}
              className={selectClass}
              value={templateCode}
              aria-busy={loading}
              onChange={(e) => chooseTemplate(e.target.value)}
            >
              {templates.map((tpl) => (
                <option key={tpl.templateCode ?? ''} value={tpl.templateCode ?? ''}>
                  {tpl.templateName}
                </option>
              ))}
            </select>
            {loading && <Spinner />}
          </span>
        </label>
        <PeriodControls
          texts="reportGenerate"
          months={months}
          period={period}
          comparePeriod={comparePeriod}
          unit={unit}
          onPeriodChange={setPeriod}
          onComparePeriodChange={setComparePeriod}
          onUnitChange={setUnit}
        />
        <Button variant="outline" disabled={validation.pending} onClick={handleValidate}>
          <CheckCircle2 className="size-4" aria-hidden />
          {t('reportGenerate.validate')}
        </Button>
        <Button disabled={generation.pending} onClick={handleGenerate}>
          {generation.pending ? <Spinner /> : <Play className="size-4" aria-hidden />}
          {t('reportGenerate.generate')}
        </Button>
        {generated && (
          <Button variant="outline" onClick={() => setPrinting(true)}>
            <Printer className="size-4" aria-hidden />
            {t('reportGenerate.print')}
          </Button>
        )}
      </section>
      {generation.pending ? (
        <section className="flex items-center justify-center gap-2 rounded-2xl border border-divider bg-content1 p-10 text-sm text-default-500">
          <Spinner />
          {t('reportGenerate.generatingLabel')}
        </section>
      ) : generated ? (
        <section aria-label={title} className="rounded-2xl border border-divider bg-content1 p-4">
          <h2 className="text-center text-lg font-semibold">{title}</h2>
          <p className="mb-4 mt-1 text-center text-sm text-default-500">
            {t('reportGenerate.reportSubtitle', { period: periodText, unit: t(`reportGenerate.amountUnit.${generated.unit}`) })}
          </p>
          {generated.unposted > 0 && (
            <p role="status" className="mb-3 rounded-lg bg-warning-50 px-3 py-2 text-sm text-warning-700">
              {t('reportGenerate.unpostedVouchers', { count: generated.unposted })}
            </p>
          )}
          <StatementTable lines={generated.lines} unit={generated.unit} texts="reportGenerate" onOpenLedger={openLedger} comparison={generated.comparison} />
        </section>
      ) : (
        <section className="rounded-2xl border border-divider bg-content1 p-10 text-center text-sm text-default-500">
          {t('reportGenerate.placeholderHint')}
        </section>
      )}
      {printing && generated && (
        <StatementPrint title={title} periodLabel={periodText} unit={generated.unit} lines={generated.lines} texts="reportGenerate" comparison={generated.comparison} onDone={handleDonePrinting} />
      )}
    </div>
  );
}
