import { Loader2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { useStoredWord } from '@/core/i18n/storedWords';
import type { PaymentForm } from './paymentsApi';
import { statusChip } from './paymentRules';

/** The key prefix of a page's texts: the request page and the order page word the same things apart. */
export type TextPrefix = 'paymentRequest' | 'payment';

const toneClass = {
  warning: 'bg-warning-50 text-warning',
  primary: 'bg-primary-50 text-primary',
  success: 'bg-success-50 text-success',
  danger: 'bg-danger-50 text-danger',
} as const;

export function FormStatusChip({ status, prefix }: { status: unknown; prefix: TextPrefix }) {
  const { t } = useTranslation('funds');
  const chip = statusChip(status);
  if (!chip) return <span className="text-default-400">{t('common.dash')}</span>;
  return <span className={cn('inline-flex items-center whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium', toneClass[chip.tone])}>{t(`${prefix}.${chip.key}`)}</span>;
}

export interface FormDialogProps {
  prefix: TextPrefix;
  form: PaymentForm | null;
  pending: boolean;
  onClose: () => void;
  onConfirm: (form: PaymentForm) => void;
}

/** Voiding one reviewed form. */
export function VoidDialog({ prefix, form, pending, onClose, onConfirm, confirmLabel }: FormDialogProps & { confirmLabel: string }) {
  const { t } = useTranslation('funds');
  return (
    <Dialog open={form !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-sm" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(`${prefix}.voidModal.title`)}</DialogTitle>
        </DialogHeader>
        <p className="text-sm">{t(`${prefix}.voidModal.body`)}</p>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button variant="danger" disabled={pending} onClick={() => form && onConfirm(form)}>
            {pending && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {confirmLabel}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** The status tabs of a list page. */
export function StatusTabs({ tabs, value, onChange, label }: { tabs: { key: string; label: string }[]; value: string; onChange: (key: string) => void; label: string }) {
  return (
    <div role="tablist" aria-label={label} className="flex w-fit rounded-lg bg-default-100 p-0.5 text-sm">
      {tabs.map(({ key, label: text }) => (
        <button
          key={key || 'all'}
          type="button"
          role="tab"
          aria-selected={value === key}
          onClick={() => onChange(key)}
          className={value === key ? 'rounded-md bg-content1 px-4 py-1.5 font-medium shadow-sm' : 'px-4 py-1.5 text-default-500'}
        >
          {text}
        </button>
      ))}
    </div>
  );
}

/** A side drawer: a dialog pinned to the right edge, full height. */
export function Drawer({ open, onClose, title, children, footer }: { open: boolean; onClose: () => void; title: string; children: React.ReactNode; footer: React.ReactNode }) {
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent
        aria-describedby={undefined}
        className="top-0 right-0 left-auto flex h-full max-w-2xl translate-x-0 translate-y-0 flex-col rounded-none rounded-l-2xl sm:w-[40rem]"
      >
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
        </DialogHeader>
        <div className="min-h-0 flex-1 overflow-y-auto">{children}</div>
        <DialogFooter>{footer}</DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export const selectClass = 'h-9 rounded-lg border border-divider bg-content1 px-2 text-sm';

export interface PayMethodFilterProps {
  prefix: TextPrefix;
  methods: { id: string; name: string }[];
  value: string;
  onChange: (paymethod: string) => void;
}

/** Both lists' first filter: one payment method, or any. */
export function PayMethodFilter({ prefix, methods, value, onChange }: PayMethodFilterProps) {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  return (
    <select aria-label={t(`${prefix}.filters.payMethod`)} className={selectClass} value={value} onChange={(event) => onChange(event.target.value)}>
      <option value="">{t(`${prefix}.filters.payMethod`)}</option>
      {methods.map((m) => (
        <option key={m.id} value={m.id}>
          {word(m.name)}
        </option>
      ))}
    </select>
  );
}
