import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import { selectClass } from './PeriodControls';
import type { ItemForm } from './reportApi';
import { DATA_TYPES, FORMULA_TYPES, ITEM_LEVELS } from './templateLabels';
import { ToggleField } from './ToggleField';
import type { ReportTemplates } from './useReportTemplates';

export interface ItemDialogProps {
  data: ReportTemplates;
  /** The form the dialog opens with: the defaults for a new item, the detail for an edited one. */
  initial: ItemForm;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** New or edited report item of the selected template. */
export function ItemDialog({ data, initial, open, onOpenChange }: ItemDialogProps) {
  const { t } = useTranslation('ledger');
  const id = useId();
  const [form, setForm] = useState<ItemForm>(initial);
  const [wasOpen, setWasOpen] = useState(false);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setForm(initial);
  }
  const edit = (part: Partial<ItemForm>) => setForm((f) => ({ ...f, ...part }));
  const handleSave = () => {
    if (!form.itemCode.trim()) return void showError(null, t('templates.validateNeedItemCode'));
    if (!form.itemName.trim()) return void showError(null, t('templates.validateNeedItemName'));
    data.saveItem(form, () => onOpenChange(false));
  };
  const parents = data.items.filter((item) => typeof item.itemCode === 'string' && item.itemCode !== '');
  const field = 'flex flex-col gap-1.5 text-sm text-default-600';
  const required = <span className="ml-0.5 text-danger">*</span>;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-4xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(form.itemId ? 'templates.itemModalEditTitle' : 'templates.itemModalAddTitle')}</DialogTitle>
        </DialogHeader>
        <div className="grid gap-4 sm:grid-cols-2">
          <label className={field} htmlFor={`${id}-code`}>
            <span>
              {t('templates.fieldItemCode')}
              {required}
            </span>
            <Input id={`${id}-code`} value={form.itemCode} placeholder={t('templates.fieldItemCodePlaceholder')} onChange={(e) => edit({ itemCode: e.target.value })} />
          </label>
          <label className={field} htmlFor={`${id}-name`}>
            <span>
              {t('templates.fieldItemName')}
              {required}
            </span>
            <Input id={`${id}-name`} value={form.itemName} placeholder={t('templates.fieldItemNamePlaceholder')} onChange={(e) => edit({ itemName: e.target.value })} />
          </label>
          <label className={field} htmlFor={`${id}-parent`}>
            {t('templates.fieldParentItem')}
            <select id={`${id}-parent`} className={selectClass} value={form.parentCode} onChange={(e) => edit({ parentCode: e.target.value })}>
              <option value="">{t('templates.fieldParentItemPlaceholder')}</option>
              {parents.map((item) => (
                <option key={String(item.itemId ?? item.itemCode)} value={item.itemCode ?? ''}>
                  {`${item.itemCode} - ${item.itemName ?? ''}`}
                </option>
              ))}
            </select>
          </label>
          <label className={field} htmlFor={`${id}-level`}>
            <span>
              {t('templates.fieldItemLevel')}
              {required}
            </span>
            <select id={`${id}-level`} className={selectClass} value={form.itemLevel} onChange={(e) => edit({ itemLevel: e.target.value })}>
              {ITEM_LEVELS.map((level) => (
                <option key={level} value={level}>
                  {t(`templates.itemLevel.${level}`)}
                </option>
              ))}
            </select>
          </label>
          <label className={field} htmlFor={`${id}-data`}>
            <span>
              {t('templates.fieldDataType')}
              {required}
            </span>
            <select id={`${id}-data`} className={selectClass} value={form.dataType} onChange={(e) => edit({ dataType: e.target.value })}>
              {DATA_TYPES.map((type) => (
                <option key={type} value={type}>
                  {t(`templates.dataType.${type}`)}
                </option>
              ))}
            </select>
          </label>
          <label className={field} htmlFor={`${id}-formula-type`}>
            <span>
              {t('templates.fieldFormulaType')}
              {required}
            </span>
            <select id={`${id}-formula-type`} className={selectClass} value={form.formulaType} onChange={(e) => edit({ formulaType: e.target.value })}>
              {FORMULA_TYPES.map((type) => (
                <option key={type} value={type}>
                  {t(`templates.formulaType.${type}`)}
                </option>
              ))}
            </select>
          </label>
          <label className={`${field} sm:col-span-2`} htmlFor={`${id}-rule`}>
            {t('templates.fieldFormulaContent')}
            <Textarea
              id={`${id}-rule`}
              rows={3}
              className="font-mono"
              value={form.calculationRule}
              placeholder={t('templates.fieldFormulaContentPlaceholder')}
              onChange={(e) => edit({ calculationRule: e.target.value })}
            />
          </label>
          <div className="flex flex-wrap gap-6 sm:col-span-2">
            <ToggleField checked={form.status === '1'} onChange={(on) => edit({ status: on ? '1' : '0' })} label={t(form.status === '1' ? 'templates.statusEnabled' : 'templates.statusDisabled')} />
            <ToggleField checked={form.isLeaf} onChange={(on) => edit({ isLeaf: on })} label={t('templates.switchLeaf')} />
            <ToggleField checked={form.isShowZero} onChange={(on) => edit({ isShowZero: on })} label={t('templates.switchShowZero')} />
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('templates.modalCancel')}
          </Button>
          <Button disabled={data.itemPending} onClick={handleSave}>
            {t('templates.modalSave')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
