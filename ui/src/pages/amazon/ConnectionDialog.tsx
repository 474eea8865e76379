import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Label } from '@/components/ui/Label';
import { amazonApi, type AmazonRegion } from './amazonApi';
import { checkForm, REGIONS, type ConnectionForm } from './connectionForm';

const selectClass = 'h-9 w-full rounded-lg border border-divider bg-content1 px-3 text-sm';
const SECRETS = ['clientId', 'clientSecret', 'refreshToken'] as const;

export interface ConnectionDialogProps {
  shopName: string;
  initial: ConnectionForm;
  /** The service runs the local stand-in, so "stand-in" may be chosen as the region. */
  standIn: boolean;
  onClose: () => void;
  onSaved: () => void;
}

/** Adds or edits a store's connection. Stored credentials are never shown: a blank field keeps them. */
export function ConnectionDialog({ shopName, initial, standIn, onClose, onSaved }: ConnectionDialogProps) {
  const { t } = useTranslation('amazon');
  const ids = { region: useId(), marketplaces: useId(), clientId: useId(), clientSecret: useId(), refreshToken: useId(), schedule: useId() };
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const editing = Boolean(form.connectionId);
  const regions: AmazonRegion[] = standIn || form.region === 'stand-in' ? [...REGIONS, 'stand-in'] : [...REGIONS];
  const edit = (patch: Partial<ConnectionForm>) => setForm((f) => ({ ...f, ...patch }));

  const handleSave = async () => {
    const checked = checkForm(form);
    if ('problem' in checked) {
      showError(undefined, t(`form.problem.${checked.problem}`));
      return;
    }
    setSaving(true);
    try {
      if (form.connectionId) await amazonApi.update(form.connectionId, checked.body);
      else await amazonApi.connect(checked.body);
      showSuccess(t('toast.saved'));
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
          <DialogTitle>{t(editing ? 'form.editTitle' : 'form.createTitle', { shop: shopName })}</DialogTitle>
          <DialogDescription>{t('form.note')}</DialogDescription>
        </DialogHeader>
        <div className="grid gap-3">
          <div className="grid gap-1.5">
            <Label htmlFor={ids.region}>{t('form.region')}</Label>
            <select id={ids.region} className={selectClass} value={form.region} onChange={(e) => edit({ region: e.target.value as AmazonRegion })}>
              <option value="">{t('form.regionPlaceholder')}</option>
              {regions.map((region) => (
                <option key={region} value={region}>
                  {t(`region.${region}`)}
                </option>
              ))}
            </select>
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor={ids.marketplaces}>{t('form.marketplaces')}</Label>
            <Input
              id={ids.marketplaces}
              placeholder="ATVPDKIKX0DER, A2EUQ1WTGCTBG2"
              value={form.marketplaces}
              onChange={(e) => edit({ marketplaces: e.target.value })}
            />
          </div>
          {SECRETS.map((key) => (
            <div key={key} className="grid gap-1.5">
              <Label htmlFor={ids[key]}>{t(`form.${key}`)}</Label>
              <Input
                id={ids[key]}
                type={key === 'clientId' ? 'text' : 'password'}
                autoComplete="off"
                placeholder={editing ? t('form.keepPlaceholder') : ''}
                value={form[key]}
                onChange={(e) => edit({ [key]: e.target.value })}
              />
            </div>
          ))}
          <label htmlFor={ids.schedule} className="flex items-center gap-2 text-sm">
            <input id={ids.schedule} type="checkbox" checked={form.scheduleOn} onChange={(e) => edit({ scheduleOn: e.target.checked })} />
            {t('form.scheduleOn')}
          </label>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('form.cancel')}
          </Button>
          <Button onClick={handleSave} disabled={saving} aria-busy={saving}>
            {t('form.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
