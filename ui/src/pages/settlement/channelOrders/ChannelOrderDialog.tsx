import { Loader2 } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { DateField } from '@/components/dateField/DateField';
import { CHANNELS, SETTLE_STATUSES, type ChannelOrder, type ChannelOrderBody } from '../ledgerApi';
import { newOrderForm, orderBody, orderFormOf, orderProblem, type OrderForm } from './channelOrderForm';

export interface ChannelOrderDialogProps {
  /** The order edited; null creates one. */
  editing: ChannelOrder | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  saving: boolean;
  onSave: (body: ChannelOrderBody, onDone: () => void) => void;
}

const fieldClass = 'flex flex-col gap-1.5 text-sm text-default-600';
const selectClass = 'h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';
const PROBLEM_LABELS = {
  orderNo: 'channelOrders.form.orderNo',
  amount: 'channelOrders.form.amount',
  feeAmount: 'channelOrders.form.fee',
  netAmount: 'channelOrders.form.net',
} as const;

export function ChannelOrderDialog({ editing, open, onOpenChange, saving, onSave }: ChannelOrderDialogProps) {
  const { t } = useTranslation('analysis');
  const [form, setForm] = useState<OrderForm>(() => newOrderForm());
  const [wasOpen, setWasOpen] = useState(false);
  const channelId = useId();
  const settleId = useId();
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setForm(editing ? orderFormOf(editing) : newOrderForm());
  }
  const edit = (change: Partial<OrderForm>) => setForm((current) => ({ ...current, ...change }));
  const number = (key: 'amount' | 'feeAmount' | 'netAmount', label: string) => (
    <label className={fieldClass}>
      {t(label)}
      <Input type="number" inputMode="decimal" min={0} step="0.01" value={form[key]} onChange={(e) => edit({ [key]: e.target.value })} />
    </label>
  );

  const handleSave = () => {
    const problem = orderProblem(form);
    if (problem) return void showError(null, t(PROBLEM_LABELS[problem]));
    onSave(orderBody(form, editing?.id), () => onOpenChange(false));
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(editing ? 'channelOrders.form.editTitle' : 'channelOrders.form.createTitle')}</DialogTitle>
        </DialogHeader>
        <div className="grid grid-cols-6 gap-4">
          <div className={`${fieldClass} col-span-3`}>
            <label htmlFor={channelId}>{t('channelOrders.form.channel')}</label>
            <select id={channelId} value={form.channel} onChange={(e) => edit({ channel: e.target.value })} className={selectClass}>
              {CHANNELS.map((c) => (
                <option key={c} value={c}>
                  {t(`channelOrders.channels.${c}`)}
                </option>
              ))}
            </select>
          </div>
          <label className={`${fieldClass} col-span-3`}>
            <span>
              {t('channelOrders.form.orderNo')}
              <span className="ml-0.5 text-danger">*</span>
            </span>
            <Input value={form.orderNo} onChange={(e) => edit({ orderNo: e.target.value })} />
          </label>
          <label className={`${fieldClass} col-span-3`}>
            {t('channelOrders.form.marketplace')}
            <Input value={form.marketplaceName} onChange={(e) => edit({ marketplaceName: e.target.value })} />
          </label>
          <label className={`${fieldClass} col-span-3`}>
            {t('channelOrders.form.orderDate')}
            <DateField value={form.orderDate} onChange={(value) => edit({ orderDate: value })} />
          </label>
          <div className="col-span-6 grid grid-cols-3 gap-4">
            {number('amount', 'channelOrders.form.amount')}
            {number('feeAmount', 'channelOrders.form.fee')}
            {number('netAmount', 'channelOrders.form.net')}
          </div>
          <div className={`${fieldClass} col-span-3`}>
            <label htmlFor={settleId}>{t('channelOrders.form.settleStatus')}</label>
            <select id={settleId} value={form.settleStatus} onChange={(e) => edit({ settleStatus: e.target.value })} className={selectClass}>
              {SETTLE_STATUSES.map((s) => (
                <option key={s} value={s}>
                  {t(`channelOrders.settle.${s}`)}
                </option>
              ))}
            </select>
          </div>
          <label className={`${fieldClass} col-span-3`}>
            {t('channelOrders.form.remark')}
            <Input value={form.remark} onChange={(e) => edit({ remark: e.target.value })} />
          </label>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('channelOrders.form.cancel')}
          </Button>
          <Button disabled={saving} onClick={handleSave}>
            {saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('channelOrders.form.save')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
