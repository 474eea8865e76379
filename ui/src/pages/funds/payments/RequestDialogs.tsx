import { Loader2 } from 'lucide-react';
import { useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDateTime } from '@/components/format/formatDate';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Textarea } from '@/components/ui/Textarea';
import { useStoredWord } from '@/core/i18n/storedWords';
import { orDash } from '@/components/format/orDash';
import { formatCents, sumCents } from '@/core/money/money';
import { PayChoiceFields, usePayChoices, type PayChoice } from './PayChoices';
import { paymentsApi, type PayAccount, type PaymentForm } from './paymentsApi';
import { selectClass } from './paymentParts';
import { defaultAccountOf } from './paymentRules';

const REMARK_LIMIT = 50;

/** Reviewing one request: pass or reject, with the review remark. */
export function AuditDialog({ form, pending, onClose, onConfirm }: {
  form: PaymentForm | null;
  pending: boolean;
  onClose: () => void;
  onConfirm: (form: PaymentForm, pass: boolean, remark: string) => void;
}) {
  const { t } = useTranslation('funds');
  const [result, setResult] = useState<'1' | '2'>('1');
  const [remark, setRemark] = useState('');
  const remarkId = useId();
  const [shown, setShown] = useState<PaymentForm | null>(null);
  if (form !== shown) {
    setShown(form);
    setResult('1');
    setRemark([...(form?.remark ?? '')].slice(0, REMARK_LIMIT).join(''));
  }
  return (
    <Dialog open={form !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-sm" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('paymentRequest.auditModal.title', { number: form?.number ?? '' })}</DialogTitle>
        </DialogHeader>
        <fieldset className="flex flex-col gap-1.5">
          <legend className="mb-1 text-sm text-default-600">{t('paymentRequest.auditModal.result')}</legend>
          <div role="radiogroup" aria-label={t('paymentRequest.auditModal.result')} className="flex gap-4">
            {(['1', '2'] as const).map((value) => (
              <label key={value} className="flex items-center gap-1.5 text-sm">
                <input type="radio" name="auditResult" checked={result === value} onChange={() => setResult(value)} />
                {t(value === '1' ? 'paymentRequest.auditModal.pass' : 'paymentRequest.auditModal.reject')}
              </label>
            ))}
          </div>
        </fieldset>
        <div className="flex flex-col gap-1.5">
          <label htmlFor={remarkId} className="text-sm text-default-600">
            {t('paymentRequest.auditModal.remark')}
          </label>
          <Textarea
            id={remarkId}
            value={remark}
            // Characters, not UTF-16 units, as the service counts them.
            onChange={(event) => setRemark([...event.target.value].slice(0, REMARK_LIMIT).join(''))}
            rows={3}
          />
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button disabled={pending} onClick={() => form && onConfirm(form, result === '1', remark)}>
            {pending && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** The batch payment's preview: one row per line of the frozen ids, with their sum, then the payment. */
export function BatchPayDialog({ ids, pending, onClose, onConfirm }: {
  ids: string[] | null;
  pending: boolean;
  onClose: () => void;
  onConfirm: (ids: string[], choice: PayChoice) => void;
}) {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  const pay = usePayChoices(ids);
  const lines = pay.lines;
  const loading = pay.loading;
  const headings = ['cols.picture', 'cols.product', 'cols.number', 'cols.linkedNumber', 'cols.applicant', 'detail.colRequestTime', 'detail.colProject', 'detail.colPayAmount', 'cols.payMethod'];
  return (
    <Dialog open={ids !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="max-w-5xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('paymentRequest.detail.title')}</DialogTitle>
        </DialogHeader>
        {loading ? (
          <div className="flex h-32 items-center justify-center gap-2 text-default-500" role="status">
            <Spinner className="size-5" />
            {t('common.loading')}
          </div>
        ) : lines.length === 0 ? (
          <p className="py-8 text-center text-sm text-default-500">{t('paymentRequest.detail.payRecordEmpty')}</p>
        ) : (
          <div className="max-h-[500px] overflow-auto">
            <table className="w-full text-sm" aria-label={t('paymentRequest.detail.title')}>
              <thead className="sticky top-0 bg-content1 text-left text-default-500">
                <tr>
                  {headings.map((h) => (
                    <th key={h} className={h === 'detail.colPayAmount' ? 'px-2 py-2 text-right' : 'px-2 py-2'}>
                      {t(`paymentRequest.${h}`)}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {lines.map((line, index) => (
                  <tr key={line.id ?? index} className="border-t border-divider">
                    <td className="px-2 py-2">{line.image ? <img src={line.image} alt="" className="size-10 rounded object-cover" /> : t('common.dash')}</td>
                    <td className="px-2 py-2">
                      <div>{orDash(line.mname)}</div>
                      <div className="text-xs text-default-500">{line.sku}</div>
                    </td>
                    <td className="px-2 py-2">{orDash(line.number)}</td>
                    <td className="px-2 py-2">{orDash(line.purnumber)}</td>
                    <td className="px-2 py-2">{orDash(line.creatorname)}</td>
                    <td className="px-2 py-2">{formatDateTime(line.createtime)}</td>
                    <td className="px-2 py-2">{orDash(line.project)}</td>
                    <td className="px-2 py-2 text-right tabular-nums">{formatAmount(line.payprice)}</td>
                    <td className="px-2 py-2">{orDash(word(line.paymethod))}</td>
                  </tr>
                ))}
                <tr className="border-t border-divider font-semibold">
                  <td colSpan={7} className="px-2 py-2">
                    {t('paymentRequest.detail.colPayAmount')}
                  </td>
                  <td className="px-2 py-2 text-right tabular-nums" data-testid="pay-total">
                    {formatCents(sumCents(lines.map((l) => l.payprice)))}
                  </td>
                  <td />
                </tr>
              </tbody>
            </table>
          </div>
        )}
        {lines.length > 0 && <PayChoiceFields pay={pay} />}
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button disabled={loading || lines.length === 0 || pending} onClick={() => ids && onConfirm(ids, pay.choice)}>
            {pending && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** Changing the payment method (and account) of the selected requests. */
export function PayMethodDialog({ open, methods, reloadMethods, pending, onClose, onConfirm }: {
  open: boolean;
  methods: { id: string; name: string }[];
  reloadMethods: () => Promise<{ data?: { id: string; name: string }[] }>;
  pending: boolean;
  onClose: () => void;
  onConfirm: (paymethod: string, payacc: string) => void;
}) {
  const { t } = useTranslation('funds');
  const word = useStoredWord();
  const [method, setMethod] = useState('');
  const [accounts, setAccounts] = useState<PayAccount[]>([]);
  const [account, setAccount] = useState('');
  const ids = { method: useId(), account: useId() };

  const loadAccounts = async (paymethod: string) => {
    setAccounts([]);
    setAccount('');
    if (!paymethod) return;
    try {
      const list = await paymentsApi.accounts(paymethod);
      setAccounts(list);
      setAccount(defaultAccountOf(list));
    } catch (error) {
      showError(error);
    }
  };
  useEffect(() => {
    if (!open) return;
    let live = true;
    void reloadMethods().then((answer) => {
      const first = answer.data?.[0]?.id ?? methods[0]?.id ?? '';
      if (!live) return;
      setMethod(first);
      void loadAccounts(first);
    });
    return () => {
      live = false;
    };
    // Each opening starts from the methods as they are now.
  }, [open]);

  const confirm = () => {
    if (!method) return void showError(null, t('paymentRequest.toast.payMethodRequired'));
    onConfirm(method, account);
  };
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="max-w-sm" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('paymentRequest.payTypeModal.title')}</DialogTitle>
        </DialogHeader>
        <div className="flex flex-col gap-1.5">
          <label htmlFor={ids.method} className="text-sm text-default-600">
            {t('paymentRequest.payTypeModal.payMethod')}
          </label>
          <select
            id={ids.method}
            className={selectClass}
            value={method}
            onChange={(event) => {
              setMethod(event.target.value);
              void loadAccounts(event.target.value);
            }}
          >
            {methods.map((m) => (
              <option key={m.id} value={m.id}>
                {word(m.name)}
              </option>
            ))}
          </select>
        </div>
        {accounts.length > 1 && (
          <div className="flex flex-col gap-1.5">
            <label htmlFor={ids.account} className="text-sm text-default-600">
              {t('paymentRequest.payTypeModal.payAccount')}
            </label>
            <select id={ids.account} className={selectClass} value={account} onChange={(event) => setAccount(event.target.value)}>
              <option value="" />
              {accounts.map((a) => (
                <option key={a.id} value={a.id}>
                  {a.name}
                </option>
              ))}
            </select>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button disabled={pending} onClick={confirm}>
            {pending && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
