import { useQuery } from '@tanstack/react-query';
import { Loader2 } from 'lucide-react';
import { useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { formatAmount } from '@/components/format/formatAmount';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { useOrgId } from '@/core/auth/useOrgId';
import { DateField } from '@/components/dateField/DateField';
import { todayIso } from '@/components/dateField/dateText';
import { fundsApi } from '../fundsApi';
import { fundsKeys } from '../fundsKeys';
import { paymentsApi, type PayLine, type PaymentForm } from './paymentsApi';
import { overdrawnAccounts } from './paymentRules';
import { selectClass, type FormDialogProps } from './paymentParts';

/** The payer's choices: the paying account ('' keeps each request's own) and the day paid. */
export interface PayChoice {
  payacc: string;
  paydate: string;
}

/**
 * What a payment of `ids` needs before it is sent: its lines (with the account each would be paid
 * from and the payee's bank), the accounts with their balances, and the payer's choice of account
 * and day, preset to the requests' own account and today.
 */
export function usePayChoices(ids: string[] | null) {
  const orgId = useOrgId();
  const preview = useQuery({
    queryKey: ['funds', 'payPreview', ids],
    queryFn: ({ signal }) => paymentsApi.payPreview(ids ?? [], signal),
    enabled: ids !== null,
    gcTime: 0,
    retry: false,
  });
  const accounts = useQuery({
    queryKey: [...fundsKeys.accounts(orgId), 'payChoices'],
    queryFn: ({ signal }) => fundsApi.accounts.list(signal),
    enabled: ids !== null,
  });
  useEffect(() => {
    if (preview.error) showError(preview.error);
  }, [preview.error]);
  const lines: PayLine[] = preview.error ? [] : (preview.data ?? []);
  const [choice, setChoice] = useState<PayChoice>({ payacc: '', paydate: todayIso() });
  const [shown, setShown] = useState<PayLine[] | undefined>(undefined);
  if (preview.data !== shown) {
    setShown(preview.data);
    const own = [...new Set((preview.data ?? []).map((l) => l.payacc ?? ''))];
    setChoice({ payacc: own.length === 1 ? own[0] : '', paydate: todayIso() });
  }
  const mixed = new Set(lines.map((l) => l.payacc ?? '')).size > 1;
  const overdrafts = overdrawnAccounts(lines, choice.payacc, accounts.data ?? []);
  return { lines, loading: preview.isFetching, accounts: accounts.data ?? [], choice, setChoice, mixed, overdrafts };
}

export type PayChoices = ReturnType<typeof usePayChoices>;

/** The paying account, the day, where the money goes, and a warning for every account it would overdraw. */
export function PayChoiceFields({ pay }: { pay: PayChoices }) {
  const { t } = useTranslation('funds');
  const ids = { account: useId(), date: useId() };
  const payees = [...new Map(pay.lines.map((l) => [`${l.supplierName}\u0000${l.bankAccountNo}`, l])).values()];
  return (
    <div className="flex flex-col gap-3 text-sm">
      <div className="grid grid-cols-2 gap-3">
        <div className="flex flex-col gap-1.5">
          <label htmlFor={ids.account} className="text-default-600">
            {t('common.pay.account')}
          </label>
          <select
            id={ids.account}
            className={selectClass}
            value={pay.choice.payacc}
            onChange={(e) => pay.setChoice({ ...pay.choice, payacc: e.target.value })}
          >
            {(pay.mixed || pay.choice.payacc === '') && <option value="">{t('common.pay.eachOwn')}</option>}
            {pay.accounts.map((a) => (
              <option key={a.id} value={a.id}>
                {a.name} ({formatAmount(a.balance ?? 0)})
              </option>
            ))}
          </select>
        </div>
        <div className="flex flex-col gap-1.5">
          <label htmlFor={ids.date} className="text-default-600">
            {t('common.pay.date')}
          </label>
          <DateField id={ids.date} max={todayIso()} value={pay.choice.paydate} onChange={(value) => pay.setChoice({ ...pay.choice, paydate: value })} />
        </div>
      </div>
      {payees.length > 0 && (
        <section aria-label={t('common.pay.payee')} className="rounded-lg bg-default-100 p-3">
          <h4 className="mb-1 text-xs font-medium text-default-500">{t('common.pay.payee')}</h4>
          <ul className="flex flex-col gap-1">
            {payees.map((p) => (
              <li key={`${p.supplierName}-${p.bankAccountNo}`}>
                <span className="font-medium">{p.supplierName || t('common.dash')}</span>
                {' · '}
                {p.bankName ? `${p.bankName} · ${p.bankAccountName || p.supplierName} · ${p.bankAccountNo}` : t('common.pay.noBank')}
              </li>
            ))}
          </ul>
        </section>
      )}
      {pay.overdrafts.map((o) => (
        <p key={o.id} role="alert" className="rounded-lg bg-warning-50 px-3 py-2 text-warning-700">
          {t('common.pay.overdraft', { account: o.name, balance: formatAmount(o.balance), after: formatAmount(o.after) })}
        </p>
      ))}
    </div>
  );
}

/** Paying one form: its amount, the paying account and day, the payee, and a confirmation. */
export function PayDialog({ prefix, form, pending, onClose, onConfirm }: Omit<FormDialogProps, 'onConfirm'> & {
  onConfirm: (form: PaymentForm, choice: PayChoice) => void;
}) {
  const { t } = useTranslation('funds');
  const pay = usePayChoices(form ? [form.id] : null);
  return (
    <Dialog open={form !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-lg" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(`${prefix}.payModal.title`, { number: form?.number ?? '' })}</DialogTitle>
        </DialogHeader>
        <p className="text-sm">
          {t(`${prefix}.payModal.amountLine`)} <strong>{t(`${prefix}.payModal.amountValue`, { amount: formatAmount(form?.price) })}</strong>
        </p>
        <PayChoiceFields pay={pay} />
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button disabled={pending || pay.loading} onClick={() => form && onConfirm(form, pay.choice)}>
            {pending && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t(`${prefix}.payModal.confirm`)}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
