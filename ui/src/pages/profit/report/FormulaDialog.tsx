import { useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showNotice } from '@/components/feedback/toasts';
import { errorMessage } from '@/components/feedback/errorMessage';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Label } from '@/components/ui/Label';
import { Textarea } from '@/components/ui/Textarea';
import { profitReportApi, type PriceType } from './profitReportApi';

export interface FormulaDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** Shows the saved gross-profit formula and saves an edited one; the report itself is not reloaded. */
export function FormulaDialog({ open, onOpenChange }: FormulaDialogProps) {
  const { t } = useTranslation('profit');
  const ids = { edit: useId() };
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState('');
  const [text, setText] = useState('');
  // No price basis is offered (no cost depends on it); the stored one is sent back as it was.
  const [priceType, setPriceType] = useState<PriceType>(1);

  useEffect(() => {
    if (!open) return;
    let live = true;
    setLoading(true);
    profitReportApi
      .loadFormula()
      .then((f) => {
        if (!live) return;
        setSaved(f.formulaData);
        setText(f.formulaData);
        setPriceType(f.pricetype);
      })
      .catch(() => {
        if (!live) return;
        setSaved('');
        setText('');
      })
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [open]);

  const handleSave = async () => {
    const formula = text.trim();
    if (!formula) {
      showNotice({ title: t('report.formulaModal.toastFillFormula'), color: 'warning' });
      return;
    }
    setSaving(true);
    try {
      await profitReportApi.saveFormula(formula, priceType);
      setSaved(formula);
      showNotice({ title: t('report.formulaModal.toastSaved'), color: 'success' });
    } catch (e) {
      const title = t('report.formulaModal.toastSaveFailed');
      showNotice({ title, description: errorMessage(e) || title, color: 'danger' });
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-2xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('report.formulaModal.title')}</DialogTitle>
        </DialogHeader>
        {loading ? (
          <p role="status" className="flex items-center gap-2 text-sm text-default-500">
            <Spinner className="size-4" />
            {t('report.formulaModal.loading')}
          </p>
        ) : (
          <div className="flex flex-col gap-4">
            <p className="rounded-lg bg-default-100 px-3 py-2 text-sm" data-testid="current-formula">
              {t('report.formulaModal.currentLabel')}{' '}
              {t('report.formulaModal.body', { formula: saved || t('report.formulaModal.noFormula') })}
            </p>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor={ids.edit}>{t('report.formulaModal.editLabel')}</Label>
              <Textarea
                id={ids.edit}
                rows={4}
                value={text}
                placeholder={t('report.formulaModal.editPlaceholder')}
                onChange={(e) => setText(e.target.value)}
              />
              <p className="text-xs text-default-500">{t('report.formulaModal.hint')}</p>
            </div>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('report.formulaModal.btnClose')}
          </Button>
          <Button disabled={loading || saving || !text.trim()} onClick={handleSave}>
            {saving && <Spinner className="size-4" />}
            {t('report.formulaModal.btnSave')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
