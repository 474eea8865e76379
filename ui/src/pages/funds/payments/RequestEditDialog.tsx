import { useQuery } from '@tanstack/react-query';
import { Loader2, Plus, Trash2 } from 'lucide-react';
import { useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import { useOrgId } from '@/core/auth/useOrgId';
import { DateField } from '@/components/dateField/DateField';
import { useStoredWord } from '@/core/i18n/storedWords';
import { fundsApi } from '../fundsApi';
import { fundsKeys } from '../fundsKeys';
import { paymentsApi } from './paymentsApi';
import { selectClass } from './paymentParts';
import { draftBody, draftProblem, emptyLine, type LineDraft, type RequestDraft } from './requestForm';

/**
 * Entering a payment request by hand, or changing one still pending review: the supplier from the
 * suppliers the company pays, the method, and lines of SKU, quantity, amount and fee item.
 */
export function RequestEditDialog({ draft, title, methods, pending, onClose, onSave }: {
  draft: RequestDraft | null;
  title: string;
  methods: { id: string; name: string }[];
  pending: boolean;
  onClose: () => void;
  onSave: (body: Record<string, unknown>) => void;
}) {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  const orgId = useOrgId();
  const [form, setForm] = useState<RequestDraft | null>(draft);
  const [shown, setShown] = useState<RequestDraft | null>(draft);
  if (draft !== shown) {
    setShown(draft);
    setForm(draft);
  }
  const suppliers = useQuery({
    queryKey: [...fundsKeys.all(orgId), 'suppliers'],
    queryFn: ({ signal }) => paymentsApi.suppliers(signal),
    enabled: draft !== null,
  });
  const projects = useQuery({
    queryKey: [...fundsKeys.all(orgId), 'entryProjects'],
    queryFn: ({ signal }) => fundsApi.projects(signal),
    enabled: draft !== null,
  });
  useEffect(() => {
    if (suppliers.error) showError(suppliers.error);
  }, [suppliers.error]);
  const ids = { supplier: useId(), method: useId(), product: useId(), date: useId(), remark: useId() };
  if (!form) return <Dialog open={false} />;
  const edit = (change: Partial<RequestDraft>) => setForm({ ...form, ...change });
  const editLine = (index: number, change: Partial<LineDraft>) =>
    edit({ lines: form.lines.map((l, i) => (i === index ? { ...l, ...change } : l)) });
  const save = () => {
    const problem = draftProblem(form);
    if (problem) return void showError(null, t(problem));
    onSave(draftBody(form));
  };
  return (
    <Dialog open={draft !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-3xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
        </DialogHeader>
        <div className="grid grid-cols-2 gap-3 text-sm">
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.supplier} className="text-default-600">
              {t('paymentRequest.form.supplier')}
            </label>
            <select id={ids.supplier} className={selectClass} value={form.supplierName} onChange={(e) => edit({ supplierName: e.target.value })}>
              <option value="" />
              {/* A supplier no longer listed still shows on the request it names. */}
              {form.supplierName && !(suppliers.data ?? []).some((s) => s.name === form.supplierName) && <option value={form.supplierName}>{form.supplierName}</option>}
              {(suppliers.data ?? []).map((s) => (
                <option key={s.id} value={s.name}>
                  {s.name}
                </option>
              ))}
            </select>
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.method} className="text-default-600">
              {t('paymentRequest.form.payMethod')}
            </label>
            <select id={ids.method} className={selectClass} value={form.paymethod} onChange={(e) => edit({ paymethod: e.target.value })}>
              <option value="" />
              {methods.map((m) => (
                <option key={m.id} value={m.id}>
                  {word(m.name)}
                </option>
              ))}
            </select>
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.product} className="text-default-600">
              {t('paymentRequest.form.product')}
            </label>
            <Input id={ids.product} value={form.mname} onChange={(e) => edit({ mname: e.target.value })} />
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.date} className="text-default-600">
              {t('paymentRequest.form.estimatedPayDate')}
            </label>
            <DateField id={ids.date} value={form.estimatedPayDate} onChange={(value) => edit({ estimatedPayDate: value })} />
          </div>
        </div>
        <table className="w-full text-sm" aria-label={t('paymentRequest.form.lines')}>
          <thead className="text-left text-xs text-default-500">
            <tr>
              <th className="py-1 pr-2 font-medium">{t('paymentRequest.form.sku')}</th>
              <th className="w-24 py-1 pr-2 font-medium">{t('paymentRequest.form.quantity')}</th>
              <th className="w-32 py-1 pr-2 font-medium">{t('paymentRequest.form.amount')}</th>
              <th className="py-1 pr-2 font-medium">{t('paymentRequest.form.feeItem')}</th>
              <th className="w-10" />
            </tr>
          </thead>
          <tbody>
            {form.lines.map((line, index) => (
              <tr key={index}>
                <td className="py-1 pr-2">
                  <Input aria-label={`${t('paymentRequest.form.sku')} ${index + 1}`} value={line.sku} onChange={(e) => editLine(index, { sku: e.target.value })} />
                </td>
                <td className="py-1 pr-2">
                  <Input aria-label={`${t('paymentRequest.form.quantity')} ${index + 1}`} inputMode="numeric" value={line.quantity} onChange={(e) => editLine(index, { quantity: e.target.value })} />
                </td>
                <td className="py-1 pr-2">
                  <Input aria-label={`${t('paymentRequest.form.amount')} ${index + 1}`} inputMode="decimal" value={line.amount} onChange={(e) => editLine(index, { amount: e.target.value })} />
                </td>
                <td className="py-1 pr-2">
                  <select aria-label={`${t('paymentRequest.form.feeItem')} ${index + 1}`} className={selectClass} value={line.projectid} onChange={(e) => editLine(index, { projectid: e.target.value })}>
                    <option value="">{t('paymentRequest.form.defaultFeeItem')}</option>
                    {(projects.data ?? []).map((p) => (
                      <option key={p.id} value={p.id}>
                        {p.name}
                      </option>
                    ))}
                  </select>
                </td>
                <td className="py-1">
                  <Button
                    size="sm"
                    variant="ghost"
                    aria-label={`${t('paymentRequest.form.removeLine')} ${index + 1}`}
                    disabled={form.lines.length === 1}
                    onClick={() => edit({ lines: form.lines.filter((_, i) => i !== index) })}
                  >
                    <Trash2 className="size-4" aria-hidden />
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        <Button size="sm" variant="outline" className="self-start" onClick={() => edit({ lines: [...form.lines, emptyLine()] })}>
          <Plus className="size-4" aria-hidden />
          {t('paymentRequest.form.addLine')}
        </Button>
        <div className="flex flex-col gap-1.5 text-sm">
          <label htmlFor={ids.remark} className="text-default-600">
            {t('paymentRequest.form.remark')}
          </label>
          <Textarea id={ids.remark} rows={2} value={form.remark} onChange={(e) => edit({ remark: e.target.value })} />
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button disabled={pending} onClick={save}>
            {pending && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('paymentRequest.form.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
