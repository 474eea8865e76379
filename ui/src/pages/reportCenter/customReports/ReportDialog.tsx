import { Loader2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import { DefinitionField as Field, definitionSelectClass } from '../DefinitionField';
import { DATA_SOURCES, reportSave, type ReportForm } from './customReport';

export interface ReportDialogProps {
  /** The report being edited or created; null while closed. */
  form: ReportForm | null;
  onChange: (form: ReportForm) => void;
  onClose: () => void;
  /** Sends the fields; resolves true once saved. */
  onSave: (fields: Record<string, unknown>) => Promise<boolean>;
}

export function ReportDialog({ form, onChange, onClose, onSave }: ReportDialogProps) {
  const { t } = useTranslation('analysis');
  const [saving, setSaving] = useState(false);
  const edit = (change: Partial<ReportForm>) => form && onChange({ ...form, ...change });

  const handleSave = async () => {
    if (!form || saving) return;
    const save = reportSave(form);
    if ('missing' in save) return void showError(t(`customReports.form.${save.missing}`));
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
          <DialogTitle>{t(form?.id ? 'customReports.form.editTitle' : 'customReports.form.createTitle')}</DialogTitle>
        </DialogHeader>
        <div className="flex flex-col gap-4">
          <div className="flex gap-4">
            <Field label={t('customReports.form.name')}>
              {(id) => <Input id={id} autoFocus value={form?.name ?? ''} onChange={(e) => edit({ name: e.target.value })} />}
            </Field>
            <Field label={t('customReports.form.dataSource')}>
              {(id) => (
                <select id={id} className={definitionSelectClass} value={form?.dataSource ?? 'settlement'} onChange={(e) => edit({ dataSource: e.target.value as ReportForm['dataSource'] })}>
                  {DATA_SOURCES.map((source) => (
                    <option key={source} value={source}>
                      {t(`customReports.source.${source}`)}
                    </option>
                  ))}
                </select>
              )}
            </Field>
          </div>
          <Field label={t('customReports.form.description')}>
            {(id) => <Input id={id} value={form?.description ?? ''} onChange={(e) => edit({ description: e.target.value })} />}
          </Field>
          <Field label={t('customReports.form.dimensions')}>
            {(id) => (
              <Textarea id={id} placeholder={t('customReports.form.dimensionsHint')} value={form?.dimensions ?? ''} onChange={(e) => edit({ dimensions: e.target.value })} />
            )}
          </Field>
          <Field label={t('customReports.form.metrics')}>
            {(id) => <Textarea id={id} placeholder={t('customReports.form.metricsHint')} value={form?.metrics ?? ''} onChange={(e) => edit({ metrics: e.target.value })} />}
          </Field>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('customReports.form.cancel')}
          </Button>
          <Button disabled={saving} onClick={() => void handleSave()}>
            {saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('customReports.form.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
