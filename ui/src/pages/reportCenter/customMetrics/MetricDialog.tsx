import { Loader2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { DefinitionField as Field, definitionSelectClass as selectClass } from '../DefinitionField';
import { AGGREGATIONS, METRIC_TYPES, metricSave, type MetricForm } from './customMetric';

export interface MetricDialogProps {
  /** The metric being edited or created; null while closed. */
  form: MetricForm | null;
  onChange: (form: MetricForm) => void;
  onClose: () => void;
  /** Sends the fields; resolves true once saved. */
  onSave: (fields: Record<string, unknown>) => Promise<boolean>;
}

export function MetricDialog({ form, onChange, onClose, onSave }: MetricDialogProps) {
  const { t } = useTranslation('analysis');
  const [saving, setSaving] = useState(false);
  const edit = (change: Partial<MetricForm>) => form && onChange({ ...form, ...change });

  const handleSave = async () => {
    if (!form || saving) return;
    const save = metricSave(form);
    if ('missing' in save) return void showError(t(`customMetrics.form.${save.missing}`));
    setSaving(true);
    try {
      if (await onSave(save.fields)) onClose();
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={form !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent aria-describedby={undefined} className="max-w-xl">
        <DialogHeader>
          <DialogTitle>{t(form?.id ? 'customMetrics.form.editTitle' : 'customMetrics.form.createTitle')}</DialogTitle>
        </DialogHeader>
        <form
          className="flex flex-col gap-4"
          onSubmit={(e) => {
            e.preventDefault();
            void handleSave();
          }}
        >
          <div className="flex gap-4">
            <Field label={t('customMetrics.form.name')}>
              {(id) => <Input id={id} autoFocus value={form?.name ?? ''} onChange={(e) => edit({ name: e.target.value })} />}
            </Field>
            <Field label={t('customMetrics.form.code')}>
              {(id) => <Input id={id} value={form?.code ?? ''} onChange={(e) => edit({ code: e.target.value })} />}
            </Field>
          </div>
          <div className="flex gap-4">
            <Field label={t('customMetrics.form.metricType')}>
              {(id) => (
                <select id={id} className={selectClass} value={form?.metricType ?? 'manual'} onChange={(e) => edit({ metricType: e.target.value as MetricForm['metricType'] })}>
                  {METRIC_TYPES.map((type) => (
                    <option key={type} value={type}>
                      {t(`customMetrics.type.${type}`)}
                    </option>
                  ))}
                </select>
              )}
            </Field>
            <Field label={t('customMetrics.form.aggregation')}>
              {(id) => (
                <select id={id} className={selectClass} value={form?.aggregation ?? 'sum'} onChange={(e) => edit({ aggregation: e.target.value as MetricForm['aggregation'] })}>
                  {AGGREGATIONS.map((aggregation) => (
                    <option key={aggregation} value={aggregation}>
                      {t(`customMetrics.agg.${aggregation}`)}
                    </option>
                  ))}
                </select>
              )}
            </Field>
          </div>
          <Field label={t('customMetrics.form.formula')}>
            {(id) => <Input id={id} className="font-mono" value={form?.formula ?? ''} onChange={(e) => edit({ formula: e.target.value })} />}
          </Field>
          <div className="flex gap-4">
            <Field label={t('customMetrics.form.unit')}>
              {(id) => <Input id={id} value={form?.unit ?? ''} onChange={(e) => edit({ unit: e.target.value })} />}
            </Field>
            <Field label={t('customMetrics.form.description')}>
              {(id) => <Input id={id} value={form?.description ?? ''} onChange={(e) => edit({ description: e.target.value })} />}
            </Field>
          </div>
          <button type="submit" hidden aria-hidden tabIndex={-1} />
        </form>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('customMetrics.form.cancel')}
          </Button>
          <Button disabled={saving} onClick={() => void handleSave()}>
            {saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('customMetrics.form.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
