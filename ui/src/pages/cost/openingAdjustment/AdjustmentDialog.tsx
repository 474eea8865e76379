import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DateField } from '@/components/dateField/DateField';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Label } from '@/components/ui/Label';
import { costApi } from '../costApi';
import { checkForm, type AdjustmentForm } from './adjustmentForm';

const selectClass = 'h-9 w-full rounded-lg border border-divider bg-content1 px-3 text-sm';

export interface AdjustmentDialogProps {
  initial: AdjustmentForm;
  onClose: () => void;
  onSaved: () => void;
}

/** Adds or edits one cost adjustment; the form stays open when the service refuses it. */
export function AdjustmentDialog({ initial, onClose, onSaved }: AdjustmentDialogProps) {
  const { t } = useTranslation('cost');
  const ids = { sku: useId(), type: useId(), amount: useId(), currency: useId(), day: useId(), reason: useId() };
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const edit = (patch: Partial<AdjustmentForm>) => setForm((f) => ({ ...f, ...patch }));

  const handleSave = async () => {
    const checked = checkForm(form);
    if ('invalid' in checked) {
      showError(undefined, t(`openingAdjustment.form.${checked.invalid}`));
      return;
    }
    setSaving(true);
    try {
      await costApi.saveAdjustment(checked.body);
      showSuccess(t('openingAdjustment.toast.saved'));
      onSaved();
    } catch (error) {
      showError(error);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t(form.id ? 'openingAdjustment.form.editTitle' : 'openingAdjustment.form.createTitle')}</DialogTitle>
        </DialogHeader>
        <div className="grid gap-3">
          <div className="grid gap-1.5">
            <Label htmlFor={ids.sku}>{t('openingAdjustment.form.skuCode')}</Label>
            <Input id={ids.sku} value={form.skuCode} onChange={(e) => edit({ skuCode: e.target.value })} />
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor={ids.type}>{t('openingAdjustment.form.adjustmentType')}</Label>
            <select
              id={ids.type}
              className={selectClass}
              value={form.adjustmentType}
              onChange={(e) => edit({ adjustmentType: e.target.value === 'manual' ? 'manual' : 'opening' })}
            >
              <option value="opening">{t('openingAdjustment.types.opening')}</option>
              <option value="manual">{t('openingAdjustment.types.manual')}</option>
            </select>
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor={ids.amount}>{t('openingAdjustment.form.amount')}</Label>
            <Input id={ids.amount} type="number" step="any" value={form.amount} onChange={(e) => edit({ amount: e.target.value })} />
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor={ids.currency}>{t('openingAdjustment.form.currencyCode')}</Label>
            <Input id={ids.currency} value={form.currencyCode} onChange={(e) => edit({ currencyCode: e.target.value })} />
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor={ids.day}>{t('openingAdjustment.form.effectiveDate')}</Label>
            <DateField id={ids.day} value={form.effectiveDate} onChange={(effectiveDate) => edit({ effectiveDate })} />
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor={ids.reason}>{t('openingAdjustment.form.reason')}</Label>
            <Input id={ids.reason} value={form.reason} onChange={(e) => edit({ reason: e.target.value })} />
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('openingAdjustment.form.cancel')}
          </Button>
          <Button onClick={handleSave} disabled={saving} aria-busy={saving}>
            {t('openingAdjustment.form.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
