import { Loader2 } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import { entryProblem, newEntryForm, type EntryForm } from '@/components/journal/entryChecks';
import type { Journal } from './useJournal';

export interface EntryDialogProps {
  journal: Journal;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** The small dialog of a manual posting on the journal's account. */
export function EntryDialog({ journal, open, onOpenChange }: EntryDialogProps) {
  const { t } = useTranslation('funds');
  const [form, setForm] = useState<EntryForm>(() => newEntryForm(journal.projects));
  const [wasOpen, setWasOpen] = useState(open);
  const ids = { project: useId(), amount: useId(), remark: useId() };
  // Each opening starts from a fresh form.
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setForm(newEntryForm(journal.projects));
  }
  const edit = (change: Partial<EntryForm>) => setForm((current) => ({ ...current, ...change }));

  const handleConfirm = () => {
    const problem = entryProblem(form, journal.accountId);
    if (problem) return void showError(null, t(`common.toast.${problem}`));
    journal.post(
      { ftype: form.ftype, projectid: form.projectid, amount: form.amount.trim(), acct: journal.accountId ?? '', remark: form.remark },
      () => onOpenChange(false),
    );
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('common.record.title')}</DialogTitle>
        </DialogHeader>
        <div className="flex flex-col gap-4">
          <fieldset className="flex flex-col gap-1.5">
            <legend className="mb-1 text-sm text-default-600">{t('common.record.feeType')}</legend>
            <div role="radiogroup" className="flex gap-4">
              {(['in', 'out'] as const).map((kind) => (
                <label key={kind} className="flex items-center gap-1.5 text-sm">
                  <input type="radio" name="ftype" checked={form.ftype === kind} onChange={() => edit({ ftype: kind })} />
                  {t(kind === 'in' ? 'common.record.income' : 'common.record.expense')}
                </label>
              ))}
            </div>
          </fieldset>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.project} className="text-sm text-default-600">
              {t('common.record.project')}
            </label>
            <select
              id={ids.project}
              value={form.projectid}
              onChange={(event) => edit({ projectid: event.target.value })}
              className="h-9 rounded-lg border border-divider bg-content1 px-2 text-sm"
            >
              {journal.projects.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
            </select>
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.amount} className="text-sm text-default-600">
              {t('common.record.amount')}
            </label>
            <div className="relative">
              <Input id={ids.amount} type="number" inputMode="decimal" value={form.amount} onChange={(e) => edit({ amount: e.target.value })} className="pr-8" />
              <span className="pointer-events-none absolute inset-y-0 right-3 flex items-center text-sm text-default-500">￥</span>
            </div>
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.remark} className="text-sm text-default-600">
              {t('common.record.remark')}
            </label>
            <Textarea id={ids.remark} rows={3} value={form.remark} onChange={(e) => edit({ remark: e.target.value })} />
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('common.cancel')}
          </Button>
          <Button disabled={journal.posting} onClick={handleConfirm}>
            {journal.posting && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
