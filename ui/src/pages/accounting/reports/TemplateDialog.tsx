import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import { selectClass } from './PeriodControls';
import type { ReportTemplateRecord, TemplateForm } from './reportApi';
import { TEMPLATE_TYPES } from './templateLabels';
import { ToggleField } from './ToggleField';
import type { ReportTemplates } from './useReportTemplates';

export interface TemplateDialogProps {
  data: ReportTemplates;
  /** The template edited, from the list entry; null creates one. */
  editing: ReportTemplateRecord | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

function formOf(editing: ReportTemplateRecord | null): TemplateForm {
  if (!editing) return { templateId: null, templateName: '', templateCode: '', templateType: '', description: '', status: 1 };
  return {
    templateId: editing.templateId == null ? null : String(editing.templateId),
    templateName: text(editing.templateName),
    templateCode: text(editing.templateCode),
    templateType: text(editing.templateType),
    description: text(editing.description),
    status: editing.status == null || Number(editing.status) === 1 ? 1 : 0,
  };
}

/** New or edited template: name, code, type, description and status. */
export function TemplateDialog({ data, editing, open, onOpenChange }: TemplateDialogProps) {
  const { t } = useTranslation('ledger');
  const id = useId();
  const [form, setForm] = useState<TemplateForm>(() => formOf(editing));
  const [wasOpen, setWasOpen] = useState(false);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setForm(formOf(editing));
  }
  const edit = (part: Partial<TemplateForm>) => setForm((f) => ({ ...f, ...part }));
  const handleSave = () => {
    if (!form.templateName.trim()) return void showError(null, t('templates.validateNeedTemplateName'));
    if (!form.templateCode.trim()) return void showError(null, t('templates.validateNeedTemplateCode'));
    if (!form.templateType) return void showError(null, t('templates.validateNeedTemplateType'));
    data.saveTemplate(form, () => onOpenChange(false));
  };
  const field = 'flex flex-col gap-1.5 text-sm text-default-600';
  const required = <span className="ml-0.5 text-danger">*</span>;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-2xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(form.templateId ? 'templates.templateModalEditTitle' : 'templates.templateModalAddTitle')}</DialogTitle>
        </DialogHeader>
        <div className="grid gap-4 sm:grid-cols-2">
          <label className={field} htmlFor={`${id}-name`}>
            <span>
              {t('templates.fieldTemplateName')}
              {required}
            </span>
            <Input id={`${id}-name`} value={form.templateName} placeholder={t('templates.fieldTemplateNamePlaceholder')} onChange={(e) => edit({ templateName: e.target.value })} />
          </label>
          <label className={field} htmlFor={`${id}-code`}>
            <span>
              {t('templates.fieldTemplateCode')}
              {required}
            </span>
            <Input id={`${id}-code`} value={form.templateCode} placeholder={t('templates.fieldTemplateCodePlaceholder')} onChange={(e) => edit({ templateCode: e.target.value })} />
          </label>
          <label className={field} htmlFor={`${id}-type`}>
            <span>
              {t('templates.fieldTemplateType')}
              {required}
            </span>
            <select id={`${id}-type`} className={selectClass} value={form.templateType} onChange={(e) => edit({ templateType: e.target.value })}>
              <option value="" disabled>
                —
              </option>
              {TEMPLATE_TYPES.map((type, index) => (
                <option key={type} value={type}>
                  {t(`templates.templateType.${index + 1}`)}
                </option>
              ))}
            </select>
          </label>
          <label className={`${field} sm:col-span-2`} htmlFor={`${id}-description`}>
            {t('templates.fieldTemplateDescription')}
            <Textarea
              id={`${id}-description`}
              rows={3}
              value={form.description}
              placeholder={t('templates.fieldTemplateDescriptionPlaceholder')}
              onChange={(e) => edit({ description: e.target.value })}
            />
          </label>
          <ToggleField checked={form.status === 1} onChange={(on) => edit({ status: on ? 1 : 0 })} label={t(form.status === 1 ? 'templates.statusEnabled' : 'templates.statusDisabled')} />
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('templates.modalCancel')}
          </Button>
          <Button disabled={data.templatePending} onClick={handleSave}>
            {t('templates.modalSave')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
