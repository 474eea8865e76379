import { Loader2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { AuxiliaryTypePicker } from '@/components/pickers/AuxiliaryTypePicker';
import type { SubjectForm } from './subjectTree';

const fieldClass = 'flex flex-col gap-1.5 text-sm text-default-600';
const selectClass = 'h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';

interface Props {
  form: SubjectForm | null;
  onChange: (form: SubjectForm | null) => void;
  onSubmit: () => void;
  saving: boolean;
}

/** Add or edit one subject. */
export function SubjectDialog({ form, onChange, onSubmit, saving }: Props) {
  const { t } = useTranslation('settings');
  const edit = (change: Partial<SubjectForm>) => form && onChange({ ...form, ...change });
  const required = <span className="text-danger" aria-hidden> *</span>;
  const radios = (name: 'direction' | 'isLeaf' | 'status', codes: number[]) => (
    <div className="flex gap-4 text-foreground" role="radiogroup" aria-label={t(`subjects.modal.${name}`)}>
      {codes.map((code) => (
        <label key={code} className="flex items-center gap-1.5">
          <input type="radio" name={name} checked={form?.[name] === code} onChange={() => edit({ [name]: code })} />
          {t(`dict.${name}.${code}`)}
        </label>
      ))}
    </div>
  );
  return (
    <Dialog open={form !== null} onOpenChange={(open) => !open && onChange(null)}>
      <DialogContent className="max-w-2xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(form?.subjectId !== null && form?.subjectId !== undefined ? 'subjects.modal.editTitle' : 'subjects.modal.addTitle')}</DialogTitle>
        </DialogHeader>
        {form && (
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
            <label className={fieldClass}>
              {t('subjects.modal.subjectCode')}
              <Input value={form.subjectCode} placeholder={t('subjects.modal.subjectCodePlaceholder')} onChange={(e) => edit({ subjectCode: e.target.value })} />
            </label>
            <label className={fieldClass}>
              <span>{t('subjects.modal.subjectName')}{required}</span>
              <Input required value={form.subjectName} placeholder={t('subjects.modal.subjectNamePlaceholder')} onChange={(e) => edit({ subjectName: e.target.value })} />
            </label>
            <label className={fieldClass}>
              <span>{t('subjects.modal.subjectLevel')}{required}</span>
              <select className={selectClass} value={form.subjectLevel ?? ''} onChange={(e) => edit({ subjectLevel: e.target.value ? Number(e.target.value) : null })}>
                <option value="">{t('subjects.modal.subjectLevelPlaceholder')}</option>
                {[1, 2, 3, 4, 5].map((level) => (
                  <option key={level} value={level}>
                    {t(`dict.subjectLevel.${level}`)}
                  </option>
                ))}
              </select>
            </label>
            <label className={fieldClass}>
              {t('subjects.modal.parentCode')}
              <Input value={form.parentCode} placeholder={t('subjects.modal.parentCodePlaceholder')} onChange={(e) => edit({ parentCode: e.target.value })} />
            </label>
            <label className={fieldClass}>
              <span>{t('subjects.modal.subjectType')}{required}</span>
              <select className={selectClass} value={form.subjectType ?? ''} onChange={(e) => edit({ subjectType: e.target.value ? Number(e.target.value) : null })}>
                <option value="">{t('subjects.modal.subjectTypePlaceholder')}</option>
                {[1, 2, 3, 4, 5].map((type) => (
                  <option key={type} value={type}>
                    {t(`dict.subjectType.${type}`)}
                  </option>
                ))}
              </select>
            </label>
            <div className={fieldClass}>
              <span>{t('subjects.modal.direction')}{required}</span>
              {radios('direction', [1, 2])}
            </div>
            <div className={fieldClass}>
              <span>{t('subjects.modal.isLeaf')}</span>
              {radios('isLeaf', [0, 1])}
            </div>
            <div className={fieldClass}>
              <span>{t('subjects.modal.status')}</span>
              {radios('status', [1, 0])}
            </div>
            <label className={fieldClass}>
              {t('subjects.modal.currency')}
              <Input
                value={form.currency}
                maxLength={3}
                disabled={form.isLeaf !== 1 || form.keptCurrency === null}
                placeholder={t('subjects.modal.currencyPlaceholder')}
                onChange={(e) => edit({ currency: e.target.value })}
              />
            </label>
            <AuxiliaryTypePicker
              label={t('subjects.modal.auxiliaryType')}
              placeholder={t('subjects.modal.auxiliaryTypePlaceholder')}
              value={form.auxiliaryType}
              onChange={(id) => edit({ auxiliaryType: id })}
            />
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onChange(null)}>
            {t('subjects.cancel')}
          </Button>
          <Button disabled={saving} onClick={onSubmit}>
            {saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
