import { Loader2 } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { entryProblem, type EntryForm } from '@/components/journal/entryChecks';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import type { ExpenseBook } from './useExpenseBook';

export interface ExpenseEntryDialogProps {
  book: ExpenseBook;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

// No item is chosen for the user: a slip onto the first item would book money under the wrong name.
const emptyForm = (): EntryForm => ({ ftype: 'in', projectid: '', amount: '', remark: '' });

/** A manual entry against any item, built-in ones included; the service books it on the default account. */
export function ExpenseEntryDialog({ book, open, onOpenChange }: ExpenseEntryDialogProps) {
  const { t } = useTranslation('profit');
  const [form, setForm] = useState<EntryForm>(emptyForm);
  const [wasOpen, setWasOpen] = useState(open);
  const ids = { project: useId(), amount: useId(), remark: useId() };
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setForm(emptyForm());
  }
  const edit = (change: Partial<EntryForm>) => setForm((current) => ({ ...current, ...change }));

  const handleConfirm = () => {
    const problem = entryProblem(form, null, { needsAccount: false });
    if (problem) return void showError(null, t(`expense.toast.${problem}`));
    book.record({ ftype: form.ftype, projectid: form.projectid, amount: form.amount.trim(), remark: form.remark }, () => onOpenChange(false));
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('expense.recordModal.title')}</DialogTitle>
        </DialogHeader>
        <div className="flex flex-col gap-4">
          <fieldset className="flex flex-col gap-1.5">
            <legend className="mb-1 text-sm text-default-600">{t('expense.recordModal.feeType')}</legend>
            <div role="radiogroup" className="flex gap-4">
              {(['in', 'out'] as const).map((kind) => (
                <label key={kind} className="flex items-center gap-1.5 text-sm">
                  <input type="radio" name="expense-ftype" checked={form.ftype === kind} onChange={() => edit({ ftype: kind })} />
                  {t(kind === 'in' ? 'expense.recordModal.income' : 'expense.recordModal.expense')}
                </label>
              ))}
            </div>
          </fieldset>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.project} className="text-sm text-default-600">
              {t('expense.recordModal.project')}
            </label>
            <select
              id={ids.project}
              value={form.projectid}
              onChange={(event) => edit({ projectid: event.target.value })}
              className="h-9 rounded-lg border border-divider bg-content1 px-2 text-sm"
            >
              <option value="" disabled>
                {t('expense.recordModal.projectPlaceholder')}
              </option>
              {book.items.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.name}
                </option>
              ))}
            </select>
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.amount} className="text-sm text-default-600">
              {t('expense.recordModal.amount')}
            </label>
            <div className="relative">
              <Input
                id={ids.amount}
                type="number"
                inputMode="decimal"
                placeholder={t('expense.recordModal.amountPlaceholder')}
                value={form.amount}
                onChange={(e) => edit({ amount: e.target.value })}
                className="pr-8"
              />
              <span className="pointer-events-none absolute inset-y-0 right-3 flex items-center text-sm text-default-500">￥</span>
            </div>
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.remark} className="text-sm text-default-600">
              {t('expense.recordModal.remark')}
            </label>
            <Textarea id={ids.remark} rows={3} placeholder={t('expense.recordModal.remarkPlaceholder')} value={form.remark} onChange={(e) => edit({ remark: e.target.value })} />
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('expense.recordModal.cancel')}
          </Button>
          <Button disabled={book.recording} onClick={handleConfirm}>
            {book.recording && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('expense.recordModal.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
