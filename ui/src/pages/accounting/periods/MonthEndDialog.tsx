import { CircleCheck, CircleAlert, CircleDashed, Loader2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { errorMessage } from '@/components/feedback/errorMessage';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { voucherEditorRoute, type VoucherOpening } from '../accountingRoutes';
import {
  checklistItemText,
  CHECKLIST_ITEMS,
  FUNDS_LINK,
  fundsItem,
  RATES_LINK,
  settlementsLink,
  unpostedVouchersLink,
  type ChecklistItemKey,
  type ChecklistLink,
} from './closingChecklist';
import type { ClosingChecklist, MonthEndKind, MonthEndState, PeriodRecord } from './periodsApi';
import { useMonthEnd } from './useMonthEnd';

type Verdict = 'ok' | 'failing' | 'unavailable';
const verdictLook: Record<Verdict, { Icon: typeof CircleCheck; tone: string }> = {
  ok: { Icon: CircleCheck, tone: 'text-success' },
  failing: { Icon: CircleAlert, tone: 'text-danger' },
  unavailable: { Icon: CircleDashed, tone: 'text-default-400' },
};
const stateTone: Record<MonthEndState, string> = {
  posted: 'bg-success-50 text-success',
  notNeeded: 'bg-default-100 text-default-600',
  unposted: 'bg-warning-50 text-warning',
  missing: 'bg-danger-50 text-danger',
  noRate: 'bg-danger-50 text-danger',
};
const chipClass = 'inline-flex items-center whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium';

export interface MonthEndDialogProps {
  period: PeriodRecord | null;
  onOpenChange: (open: boolean) => void;
  /** Closes the period the usual way (the checklist asked first); true when it was closed. */
  onClosePeriod: (period: PeriodRecord) => Promise<boolean>;
  closing: boolean;
}

/** A month's closing checklist, each item linking to where it is fixed, the month-end vouchers generated from it, and 结账. */
export function MonthEndDialog({ period, onOpenChange, onClosePeriod, closing }: MonthEndDialogProps) {
  const { t } = useTranslation('settings');
  const navigate = useNavigate();
  const monthEnd = useMonthEnd(period ? String(period.periodId) : null);
  const list = monthEnd.checklist.data;
  const funds = fundsItem(monthEnd.funds, t);
  const go = (link: ChecklistLink) => {
    onOpenChange(false);
    navigate(link.path, { state: link.state });
  };
  const openVoucher = (voucherId: string) => {
    const opening: VoucherOpening = { returnTo: { path: '/accounting/periods' } };
    go({ path: voucherEditorRoute(voucherId), state: opening });
  };
  const handleClose = async () => {
    if (period && (await onClosePeriod(period))) onOpenChange(false);
  };

  return (
    <Dialog open={period !== null} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>{t('periods.monthEnd.title', { name: period?.periodName ?? '' })}</DialogTitle>
          <DialogDescription>{t('periods.monthEnd.hint')}</DialogDescription>
        </DialogHeader>
        {monthEnd.checklist.isPending ? (
          <p className="flex items-center justify-center gap-2 py-8 text-sm text-default-500">
            <Spinner className="size-4" />
            {t('periods.monthEnd.loading')}
          </p>
        ) : monthEnd.checklist.error || !list ? (
          <p role="alert" className="py-4 text-sm text-danger">
            {t('periods.monthEnd.loadFailed')} {errorMessage(monthEnd.checklist.error)}
          </p>
        ) : (
          <ul className="flex flex-col divide-y divide-divider" aria-label={t('periods.monthEnd.checklist')}>
            {CHECKLIST_ITEMS.map((key) => (
              <ChecklistRow key={key} verdict={list[key].ok ? 'ok' : 'failing'} text={checklistItemText(list, key, t)} name={t(`periods.monthEnd.items.${key}.name`)}>
                {!list[key].ok && linkOf(list, key) && (
                  <Button size="sm" variant="outline" onClick={() => go(linkOf(list, key) as ChecklistLink)}>
                    {t(`periods.monthEnd.items.${key}.link`)}
                  </Button>
                )}
                {key === 'monthEnd' && (
                  <MonthEndVouchers list={list} generating={monthEnd.generating} onGenerate={monthEnd.generate} onOpen={openVoucher} />
                )}
              </ChecklistRow>
            ))}
            <ChecklistRow verdict={funds.verdict} name={t('periods.monthEnd.items.funds.name')} text={funds.text}>
              {funds.verdict === 'failing' && (
                <span className="flex flex-wrap gap-2">
                  <Button size="sm" variant="outline" onClick={() => go(FUNDS_LINK)}>
                    {t('periods.monthEnd.items.funds.link')}
                  </Button>
                  {(monthEnd.funds?.unbooked ?? 0) > 0 && (
                    <Button size="sm" variant="outline" disabled={monthEnd.generatingFundVouchers} onClick={monthEnd.generateFundVouchers}>
                      {t('periods.monthEnd.fundVouchers.generate')}
                    </Button>
                  )}
                </span>
              )}
            </ChecklistRow>
          </ul>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('periods.monthEnd.dismiss')}
          </Button>
          <Button disabled={closing || !period} onClick={() => void handleClose()}>
            {closing && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('periods.closing')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function linkOf(list: ClosingChecklist, key: ChecklistItemKey): ChecklistLink | null {
  if (key === 'unpostedVouchers') return unpostedVouchersLink(list);
  if (key === 'settlements') return settlementsLink(list);
  if (key === 'rates') return RATES_LINK;
  return null;
}

function ChecklistRow({ verdict, name, text, children }: { verdict: Verdict; name: string; text: string; children?: React.ReactNode }) {
  const { t } = useTranslation('settings');
  const { Icon, tone } = verdictLook[verdict];
  return (
    <li className="flex flex-col gap-2 py-3" aria-label={name} data-verdict={verdict}>
      <div className="flex items-start gap-3">
        <Icon className={cn('mt-0.5 size-4 shrink-0', tone)} aria-hidden />
        <div className="flex min-w-0 flex-1 flex-col gap-0.5">
          <span className="text-sm font-medium">
            {name}
            <span className={cn('ml-2 text-xs font-normal', tone)}>{t(`periods.monthEnd.verdict.${verdict}`)}</span>
          </span>
          <span className="break-words text-sm text-default-600">{text}</span>
        </div>
      </div>
      {children && <div className="flex flex-col items-start gap-2 pl-7">{children}</div>}
    </li>
  );
}

function MonthEndVouchers({
  list,
  generating,
  onGenerate,
  onOpen,
}: {
  list: ClosingChecklist;
  generating: boolean;
  onGenerate: (kind: MonthEndKind) => void;
  onOpen: (voucherId: string) => void;
}) {
  const { t } = useTranslation('settings');
  return (
    <ul className="flex flex-col gap-2 self-stretch" aria-label={t('periods.monthEnd.vouchers')}>
      {list.monthEnd.vouchers.map(({ kind, state, voucher }) => (
        <li key={kind} className="flex flex-wrap items-center gap-2 text-sm" aria-label={t(`periods.monthEnd.kind.${kind}`)}>
          <span className="min-w-28 font-medium">{t(`periods.monthEnd.kind.${kind}`)}</span>
          <span className={cn(chipClass, stateTone[state])}>{t(`periods.monthEnd.state.${state}`, { label: voucher?.voucherLabel ?? '' })}</span>
          <span className="ml-auto flex gap-2">
            {voucher && (
              <Button size="sm" variant="ghost" onClick={() => onOpen(voucher.voucherId)}>
                {t('periods.monthEnd.openVoucher')}
              </Button>
            )}
            {state !== 'posted' && state !== 'notNeeded' && (
              <Button size="sm" variant="outline" disabled={generating} onClick={() => onGenerate(kind)}>
                {t(voucher ? 'periods.monthEnd.regenerate' : 'periods.monthEnd.generate')}
              </Button>
            )}
          </span>
        </li>
      ))}
    </ul>
  );
}
