import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDateTime } from '@/components/format/formatDate';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { useOrgId } from '@/core/auth/useOrgId';
import { useStoredWord } from '@/core/i18n/storedWords';
import { orDash } from '@/components/format/orDash';
import { fundsKeys } from '../fundsKeys';
import { paymentsApi, type PayListEntry, type PaymentFormDetail } from './paymentsApi';
import { Drawer, FormStatusChip, type TextPrefix } from './paymentParts';
import { currentStep } from './paymentRules';

function useDetail(id: string | null) {
  const orgId = useOrgId();
  const detail = useQuery({
    queryKey: [...fundsKeys.paymentForms(orgId), 'detail', id],
    queryFn: ({ signal }) => paymentsApi.detail(id ?? '', signal),
    enabled: id !== null,
    retry: false,
  });
  useEffect(() => {
    if (detail.error) showError(detail.error);
  }, [detail.error]);
  return { loading: detail.isFetching && !detail.data, data: detail.error ? undefined : detail.data };
}

function Field({ label, children, span = 1 }: { label: string; children: React.ReactNode; span?: 1 | 2 | 3 }) {
  return (
    <div className={cn('flex flex-col gap-1', span === 2 && 'col-span-2', span === 3 && 'col-span-3')}>
      <dt className="text-xs text-default-500">{label}</dt>
      <dd className="text-sm">{children}</dd>
    </div>
  );
}

function LinesTable({ entries, headings, time, empty }: { entries: PayListEntry[]; headings: string[]; time: (e: PayListEntry) => unknown; empty: string }) {
  if (entries.length === 0) return <p className="py-6 text-center text-sm text-default-500">{empty}</p>;
  return (
    <table className="w-full text-sm">
      <thead className="text-left text-default-500">
        <tr>
          <th className="px-2 py-2">{headings[0]}</th>
          <th className="px-2 py-2 text-right">{headings[1]}</th>
          <th className="px-2 py-2">{headings[2]}</th>
        </tr>
      </thead>
      <tbody>
        {entries.map((e) => (
          <tr key={e.id} className="border-t border-divider">
            <td className="px-2 py-2">{orDash(e.projectname)}</td>
            <td className="px-2 py-2 text-right tabular-nums">{formatAmount(e.payprice)}</td>
            <td className="px-2 py-2">{formatDateTime(time(e))}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function Steps({ detail }: { detail: PaymentFormDetail }) {
  const { t } = useTranslation('funds');
  const form: Partial<NonNullable<PaymentFormDetail['form']>> = detail.form ?? {};
  const current = currentStep(form.auditstatus);
  const steps = [
    { label: t('paymentRequest.steps.submit'), who: form.creatorname, when: form.createtime },
    { label: t('paymentRequest.steps.audit'), who: form.auditorname, when: form.audittime },
    { label: t('paymentRequest.steps.pay') },
    { label: t('paymentRequest.steps.done') },
  ];
  return (
    <ol className="flex items-start" aria-label={t('paymentRequest.detail.title')}>
      {steps.map((step, index) => {
        const n = index + 1;
        const done = n < current;
        return (
          <li key={step.label} className="flex flex-1 flex-col items-start gap-1" aria-current={n === current ? 'step' : undefined}>
            <div className="flex w-full items-center">
              <span
                className={cn(
                  'flex size-7 shrink-0 items-center justify-center rounded-full text-xs font-semibold',
                  done ? 'bg-success text-success-foreground' : n === current ? 'bg-primary text-primary-foreground' : 'bg-default-200 text-default-500',
                )}
              >
                {done ? '✓' : n}
              </span>
              {n < steps.length && <span className={cn('mx-2 h-0.5 flex-1', done ? 'bg-success' : 'bg-default-200')} />}
            </div>
            <span className="text-sm font-medium">{step.label}</span>
            {step.who !== undefined && <span className="text-xs text-default-500">{orDash(step.who)}</span>}
            {step.when !== undefined && <span className="text-xs text-default-500">{formatDateTime(step.when)}</span>}
          </li>
        );
      })}
    </ol>
  );
}

/** A payment request's drawer: progress, fields, product and its lines, as requested and as paid. */
export function RequestDetail({ id, onClose }: { id: string | null; onClose: () => void }) {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  const { loading, data } = useDetail(id);
  const [tab, setTab] = useState<'request' | 'pay'>('request');
  useEffect(() => setTab('request'), [id]);
  const form = data?.form;
  return (
    <Drawer open={id !== null} onClose={onClose} title={t('paymentRequest.detail.title')} footer={<Button variant="outline" onClick={onClose}>{t('common.close')}</Button>}>
      {loading ? (
        <div className="flex h-40 items-center justify-center gap-2 text-default-500" role="status">
          <Spinner className="size-5" />
          {t('common.loading')}
        </div>
      ) : !form || !data ? (
        <p className="py-10 text-center text-sm text-default-500">{t('paymentRequest.detail.empty')}</p>
      ) : (
        <div className="flex flex-col gap-6">
          <Steps detail={data} />
          <dl className="grid grid-cols-3 gap-4">
            <Field label={t('paymentRequest.detail.number')}>{orDash(form.number)}</Field>
            <Field label={t('paymentRequest.detail.linkedNumber')}>{orDash(form.purnumber)}</Field>
            <Field label={t('paymentRequest.detail.supplier')}>{orDash(form.supplierName)}</Field>
            <Field label={t('paymentRequest.detail.payMethod')}>{orDash(word(form.paymethod))}</Field>
            <Field label={t('paymentRequest.detail.status')}>
              <FormStatusChip status={form.auditstatus} prefix="paymentRequest" />
            </Field>
            <Field label={t('paymentRequest.detail.remark')} span={2}>
              {orDash(form.remark)}
            </Field>
            <Field label={t('paymentRequest.detail.productInfo')} span={3}>
              <span className="flex items-center gap-3">
                {form.image ? <img src={form.image} alt="" className="size-10 rounded object-cover" /> : t('common.dash')}
                <span className="flex flex-col">
                  <span>{orDash(form.mname)}</span>
                  <span className="text-xs text-default-500">{orDash(form.sku)}</span>
                </span>
              </span>
            </Field>
          </dl>
          <div>
            <div role="tablist" aria-label={t('paymentRequest.detail.tabAria')} className="mb-2 flex gap-4 border-b border-divider text-sm">
              {(['request', 'pay'] as const).map((key) => (
                <button
                  key={key}
                  type="button"
                  role="tab"
                  aria-selected={tab === key}
                  onClick={() => setTab(key)}
                  className={cn('-mb-px border-b-2 px-1 py-2', tab === key ? 'border-primary font-medium text-primary' : 'border-transparent text-default-500')}
                >
                  {t(key === 'request' ? 'paymentRequest.detail.tabRequest' : 'paymentRequest.detail.tabPayRecord')}
                </button>
              ))}
            </div>
            {tab === 'request' ? (
              <LinesTable
                entries={data.paylist}
                headings={[t('paymentRequest.detail.colProject'), t('paymentRequest.detail.colRequestAmount'), t('paymentRequest.detail.colRequestTime')]}
                time={(e) => e.createdate}
                empty={t('paymentRequest.detail.requestEmpty')}
              />
            ) : (
              // Only lines that were paid are payment records, at the time they were paid.
              <LinesTable
                entries={data.paylist.filter((e) => e.postingId)}
                headings={[t('paymentRequest.detail.colProject'), t('paymentRequest.detail.colPayAmount'), t('paymentRequest.detail.colPayTime')]}
                time={(e) => e.paydate ?? e.createdate}
                empty={t('paymentRequest.detail.payRecordEmpty')}
              />
            )}
          </div>
        </div>
      )}
    </Drawer>
  );
}

/** A payment order's drawer: its fields and payment lines. */
export function OrderDetail({ id, onClose, prefix = 'payment' }: { id: string | null; onClose: () => void; prefix?: TextPrefix }) {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  const { loading, data } = useDetail(id);
  const form = data?.form;
  return (
    <Drawer open={id !== null} onClose={onClose} title={t('payment.detail.title')} footer={<Button variant="outline" onClick={onClose}>{t('common.close')}</Button>}>
      {loading ? (
        <div className="flex h-40 items-center justify-center gap-2 text-default-500" role="status">
          <Spinner className="size-5" />
          {t('common.loading')}
        </div>
      ) : !form || !data ? (
        <p className="py-10 text-center text-sm text-default-500">{t('payment.detail.empty')}</p>
      ) : (
        <div className="flex flex-col gap-6">
          <dl className="grid grid-cols-3 gap-4">
            <Field label={t('payment.detail.number')}>{orDash(form.number)}</Field>
            <Field label={t('payment.detail.linkedNumber')}>{orDash(form.purnumber)}</Field>
            <Field label={t('payment.detail.supplier')}>{orDash(form.supplierName)}</Field>
            <Field label={t('payment.detail.payMethod')}>{orDash(word(form.paymethod))}</Field>
            <Field label={t('payment.detail.status')}>
              <FormStatusChip status={form.auditstatus} prefix={prefix} />
            </Field>
            <Field label={t('payment.detail.amount')}>{formatAmount(form.price)}</Field>
            <Field label={t('payment.detail.remark')} span={3}>
              {orDash(form.remark)}
            </Field>
          </dl>
          <div>
            <h3 className="mb-2 text-sm font-semibold">{t('payment.detail.detailHeading')}</h3>
            <LinesTable
              entries={data.paylist}
              headings={[t('payment.detail.colProject'), t('payment.detail.colAmount'), t('payment.detail.colTime')]}
              time={(e) => e.paydate ?? e.createdate}
              empty={t('payment.detail.detailEmpty')}
            />
          </div>
        </div>
      )}
    </Drawer>
  );
}
