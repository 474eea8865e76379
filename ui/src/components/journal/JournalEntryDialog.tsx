import { Loader2 } from 'lucide-react';
import { useId, useState, type ReactNode } from 'react';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { Textarea } from '@/components/ui/Textarea';
import { useStoredWord } from '@/core/i18n/storedWords';
import { entryProblem, newEntryForm, type EntryForm, type EntryProblem } from './entryChecks';

/** The dialog's texts, already translated in the page's own namespace. */
export interface JournalEntryTexts {
  title: string;
  feeType: string;
  income: string;
  expense: string;
  project: string;
  amount: string;
  remark: string;
  cancel: string;
  confirm: string;
  /** The item list's empty choice; given, the form opens with no item chosen instead of the first. */
  projectPlaceholder?: string;
  amountPlaceholder?: string;
  remarkPlaceholder?: string;
}

export interface JournalEntryDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  items: { id: string; name: string }[];
  texts: JournalEntryTexts;
  /** The notice for what keeps the entry from being sent. */
  problemText: (problem: EntryProblem) => string;
  /** The account the entry posts to, which must be chosen unless `needsAccount` is false (the service's default account). */
  accountId?: string | null;
  needsAccount?: boolean;
  sending: boolean;
  /** Sends the checked entry, amount trimmed; `onDone` closes the dialog once it is booked. */
  onConfirm: (entry: EntryForm, onDone: () => void) => void;
  /** Fields a caller adds below the amount, kept and sent by the caller. */
  children?: ReactNode;
}

/** A manual income or expense entry against one item: the shared dialog of the fund journal and the expense book. */
export function JournalEntryDialog({
  open,
  onOpenChange,
  items,
  texts,
  problemText,
  accountId,
  needsAccount = true,
  sending,
  onConfirm,
  children,
}: JournalEntryDialogProps) {
  const word = useStoredWord();
  // With a placeholder no item is chosen for the user: a slip onto the first would book money under the wrong name.
  const freshForm = () => (texts.projectPlaceholder ? newEntryForm([]) : newEntryForm(items));
  const [form, setForm] = useState<EntryForm>(freshForm);
  const [wasOpen, setWasOpen] = useState(open);
  const ids = { feeType: useId(), project: useId(), amount: useId(), remark: useId() };
  // Each opening starts from a fresh form.
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setForm(freshForm());
  }
  const edit = (change: Partial<EntryForm>) => setForm((current) => ({ ...current, ...change }));

  const handleConfirm = () => {
    const problem = entryProblem(form, accountId, { needsAccount });
    if (problem) return void showError(null, problemText(problem));
    onConfirm({ ...form, amount: form.amount.trim() }, () => onOpenChange(false));
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{texts.title}</DialogTitle>
        </DialogHeader>
        <div className="flex flex-col gap-4">
          <fieldset className="flex flex-col gap-1.5">
            <legend className="mb-1 text-sm text-default-600">{texts.feeType}</legend>
            <div role="radiogroup" className="flex gap-4">
              {(['in', 'out'] as const).map((kind) => (
                <label key={kind} className="flex items-center gap-1.5 text-sm">
                  <input type="radio" name={ids.feeType} checked={form.ftype === kind} onChange={() => edit({ ftype: kind })} />
                  {kind === 'in' ? texts.income : texts.expense}
                </label>
              ))}
            </div>
          </fieldset>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.project} className="text-sm text-default-600">
              {texts.project}
            </label>
            <select
              id={ids.project}
              value={form.projectid}
              onChange={(event) => edit({ projectid: event.target.value })}
              className="h-9 rounded-lg border border-divider bg-content1 px-2 text-sm"
            >
              {texts.projectPlaceholder && (
                <option value="" disabled>
                  {texts.projectPlaceholder}
                </option>
              )}
              {items.map((p) => (
                <option key={p.id} value={p.id}>
                  {word(p.name)}
                </option>
              ))}
            </select>
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.amount} className="text-sm text-default-600">
              {texts.amount}
            </label>
            <div className="relative">
              <Input
                id={ids.amount}
                type="number"
                inputMode="decimal"
                placeholder={texts.amountPlaceholder}
                value={form.amount}
                onChange={(e) => edit({ amount: e.target.value })}
                className="pr-8"
              />
              <span className="pointer-events-none absolute inset-y-0 right-3 flex items-center text-sm text-default-500">￥</span>
            </div>
          </div>
          {children}
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.remark} className="text-sm text-default-600">
              {texts.remark}
            </label>
            <Textarea id={ids.remark} rows={3} placeholder={texts.remarkPlaceholder} value={form.remark} onChange={(e) => edit({ remark: e.target.value })} />
          </div>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {texts.cancel}
          </Button>
          <Button disabled={sending} onClick={handleConfirm}>
            {sending && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {texts.confirm}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
