import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { ColumnDef } from '@tanstack/react-table';
import { Copy, Loader2 } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { formatDateTime } from '@/components/format/formatDate';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { orDash } from '@/components/format/orDash';
import { generationApi } from './codeApi';
import { codeKeys, codeMutations } from './codeKeys';
import { flagIsTrue, type CodeRecord } from './codeRecords';
import { codeOfAnswer, defaultValues, generationBody, generationProblem, ruleKeyOf, type GenerationForm, type GenerationRule } from './generation';

const HISTORY_PAGE = 10;
const emptyForm: GenerationForm = { businessType: '', businessName: '', parentCode: '', values: {} };

/** Pick a rule, fill in the business data and its parameters, and ask the service for a code. */
export function GeneratePage() {
  const { t } = useTranslation('code');
  const tRef = useRef(t);
  tRef.current = t;
  const orgId = useOrgId();
  const client = useQueryClient();
  const [ruleId, setRuleId] = useState('');
  const [form, setForm] = useState<GenerationForm>(emptyForm);
  const [result, setResult] = useState('');
  const [historyPage, setHistoryPage] = useState(1);

  const rules = useQuery({
    queryKey: [...codeKeys.table(orgId, 'generate'), 'rules'],
    queryFn: ({ signal }) => generationApi.rules(signal),
  });
  const ruleList = (rules.data ?? []) as (CodeRecord & GenerationRule)[];
  const rule = ruleList.find((r) => r.id === ruleId);
  const ruleKey = rule ? ruleKeyOf(rule) : '';

  const params = useQuery({
    queryKey: [...codeKeys.table(orgId, 'generate'), 'params', ruleKey],
    queryFn: ({ signal }) => generationApi.params(ruleKey, signal),
    enabled: Boolean(rule),
  });
  const paramList = rule ? (params.data ?? []) : [];
  const historyRule = rule?.ruleCode ? String(rule.ruleCode) : undefined;
  const history = useQuery({
    queryKey: [...codeKeys.table(orgId, 'generate'), 'history', historyRule ?? ''],
    queryFn: ({ signal }) => generationApi.history(historyRule, signal),
  });

  useEffect(() => {
    if (rules.error) showError(rules.error, tRef.current('generate.toast.rulesLoadFailed'));
  }, [rules.error]);
  useEffect(() => {
    if (params.error) showError(params.error, tRef.current('generate.toast.paramsLoadFailed'));
  }, [params.error]);
  useEffect(() => {
    if (history.error) showError(history.error, tRef.current('generate.toast.historyLoadFailed'));
  }, [history.error]);
  // The parameters arrive after the rule is chosen: their defaults become the values then.
  useEffect(() => {
    setForm((f) => ({ ...f, values: defaultValues(params.data ?? []) }));
  }, [params.data]);

  const chooseRule = (id: string) => {
    setRuleId(id);
    const chosen = ruleList.find((r) => r.id === id);
    setForm((f) => ({ ...f, businessType: chosen?.businessType ? String(chosen.businessType) : '', values: {} }));
    setResult('');
    setHistoryPage(1);
  };

  const generate = useExclusiveMutation({
    mutationKey: codeMutations.save(orgId, 'generate'),
    mutationFn: (body: unknown) => generationApi.generate(body),
  });
  const reloadHistory = () => {
    setHistoryPage(1);
    void client.invalidateQueries({ queryKey: [...codeKeys.table(orgId, 'generate'), 'history'] });
  };
  const handleGenerate = () => {
    const problem = generationProblem(rule, form, paramList);
    if (problem) return void showError(null, t(`generate.validate.${problem.key}`, problem.key === 'paramRequired' ? { name: problem.name } : {}));
    generate.run(generationBody(rule!, form), {
      onSuccess: (answer) => {
        const { code, message } = codeOfAnswer(answer);
        if (code) {
          setResult(code);
          showSuccess(t('generate.toast.generateSuccess'));
        } else {
          setResult('');
          showError(null, message || t('generate.toast.noCodeReturned'));
        }
        reloadHistory();
      },
      onError: (error) => showError(error, t('generate.toast.generateFailed')),
    });
  };
  const handleReset = () => {
    setForm((f) => ({ ...f, businessName: '', parentCode: '', values: defaultValues(paramList) }));
    setResult('');
  };

  const historyRows = (history.data ?? []) as CodeRecord[];
  const columns = useMemo<ColumnDef<CodeRecord>[]>(
    () =>
      (['generatedCode', 'ruleCode', 'ruleName', 'businessName', 'operator', 'generatedTime'] as const).map((key) => ({
        id: key,
        header: t(`generate.column.${key}`),
        cell: ({ row }) =>
          key === 'generatedCode' ? (
            <span className="font-mono">{orDash(row.original[key])}</span>
          ) : key === 'generatedTime' ? (
            formatDateTime(row.original[key])
          ) : (
            orDash(row.original[key])
          ),
      })),
    [t],
  );
  const label = 'flex flex-col gap-1.5 text-sm text-default-600';

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('generate.title')} description={t('generate.description')} />
      <section className="rounded-2xl border border-divider bg-content1 p-4" aria-label={t('generate.formTitle')}>
        <h2 className="mb-4 text-base font-semibold">{t('generate.formTitle')}</h2>
        <div className="grid grid-cols-2 gap-4">
          <label className={label}>
            <span>
              <span className="text-danger">* </span>
              {t('generate.ruleLabel')}
            </span>
            <select
              className="h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground"
              value={ruleId}
              onChange={(e) => chooseRule(e.target.value)}
              aria-busy={rules.isFetching || undefined}
            >
              <option value="">{rules.isFetching ? t('generate.ruleLoadingPlaceholder') : t('generate.rulePlaceholder')}</option>
              {ruleList.map((r) => (
                <option key={r.id} value={r.id}>
                  {`${orDash(r.ruleName || r.ruleCode || r.id)} — ${orDash(r.ruleCode)}${r.businessType ? ` · ${r.businessType}` : ''}`}
                </option>
              ))}
            </select>
          </label>
          {(
            [
              ['businessType', 'generate.businessTypePlaceholder', true],
              ['businessName', 'generate.businessNamePlaceholder', true],
              ['parentCode', 'generate.parentCodePlaceholder', false],
            ] as const
          ).map(([key, placeholder, required]) => (
            <label key={key} className={label}>
              <span>
                {required && <span className="text-danger">* </span>}
                {t(`generate.${key}`)}
              </span>
              <Input value={form[key]} placeholder={t(placeholder)} onChange={(e) => setForm((f) => ({ ...f, [key]: e.target.value }))} />
            </label>
          ))}
        </div>
        {rule && (
          <div className="mt-6" role="group" aria-label={t('generate.ruleParams')}>
            <h3 className="mb-3 text-sm font-semibold">{t('generate.ruleParams')}</h3>
            {params.isFetching ? (
              <Loader2 className="size-5 animate-spin" aria-hidden />
            ) : paramList.length === 0 ? (
              <p className="text-sm text-default-500">{t('generate.noParams')}</p>
            ) : (
              <div className="grid grid-cols-2 gap-4">
                {paramList
                  .filter((p) => String(p.paramKey ?? ''))
                  .map((p) => {
                    const name = String(p.paramKey);
                    const required = flagIsTrue(p.required);
                    return (
                      <label key={p.id} className={label}>
                        <span className="flex items-center gap-2">
                          {name}
                          {required && <span className="rounded-full bg-warning-50 px-2 py-0.5 text-xs text-warning">{t('generate.required')}</span>}
                        </span>
                        <Input
                          type={p.paramType === 'NUMBER' ? 'number' : 'text'}
                          required={required}
                          value={form.values[name] ?? ''}
                          placeholder={t('generate.paramPlaceholder', { name })}
                          onChange={(e) => setForm((f) => ({ ...f, values: { ...f.values, [name]: e.target.value } }))}
                        />
                      </label>
                    );
                  })}
              </div>
            )}
          </div>
        )}
        <div className="mt-6 flex gap-2">
          <Button disabled={generate.pending} onClick={handleGenerate}>
            {generate.pending && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('generate.generateButton')}
          </Button>
          <Button variant="outline" onClick={handleReset}>
            {t('generate.reset')}
          </Button>
        </div>
        {result && (
          <div className="mt-4 flex items-center gap-3 rounded-lg bg-success-50 p-3" role="status" aria-label={t('generate.resultLabel')}>
            <span className="text-sm text-default-600">{t('generate.resultLabel')}</span>
            <span className="font-mono text-lg text-success">{result}</span>
            <Button size="icon" variant="ghost" aria-label={t('generate.copy')} onClick={() => void navigator.clipboard?.writeText(result)}>
              <Copy className="size-4" aria-hidden />
            </Button>
          </div>
        )}
      </section>
      <section className="rounded-2xl border border-divider bg-content1 p-4">
        <h2 className="mb-4 text-base font-semibold">
          {t('generate.historyTitle')}
          {rule && <span className="ml-2 text-sm font-normal text-default-500">{t('generate.historyRuleHint', { rule: rule.ruleCode || rule.ruleName })}</span>}
        </h2>
        <DataTable
          columns={columns}
          rows={historyRows.slice((historyPage - 1) * HISTORY_PAGE, historyPage * HISTORY_PAGE)}
          loading={history.isFetching}
          emptyText={t('generate.historyEmpty')}
          ariaLabel={t('generate.historyAriaLabel')}
          page={historyPage}
          pageSize={HISTORY_PAGE}
          total={historyRows.length}
          onPageChange={setHistoryPage}
        />
      </section>
    </div>
  );
}
