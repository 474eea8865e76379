import { Loader2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { formatDate } from '@/components/format/formatDate';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { Input } from '@/components/ui/Input';
import { DateField } from '@/components/dateField/DateField';
import { MonthEndDialog } from './MonthEndDialog';
import { periodLook, type PeriodForm } from './periodForm';
import type { PeriodRecord } from './periodsApi';
import { usePeriods } from './usePeriods';

const chipTone = {
  success: 'bg-success-50 text-success',
  warning: 'bg-warning-50 text-warning',
  default: 'bg-default-100 text-default-600',
} as const;
const chipClass = 'inline-flex items-center whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium';
const fieldClass = 'flex flex-col gap-1.5 text-sm text-default-600';

/** The organisation's accounting periods as cards: edit, close, reopen and delete, a whole year at once, and a month's closing checklist with its month-end vouchers. */
export function PeriodsPage() {
  const { t } = useTranslation('settings');
  const p = usePeriods();

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('periods.title')}
        description={t('periods.description')}
        actions={
          <>
            <Button size="sm" variant="outline" disabled={p.exporting} onClick={() => void p.exportAll()}>
              {p.exporting && <Loader2 className="size-4 animate-spin" aria-hidden />}
              {t('periods.exportBtn')}
            </Button>
            <Button size="sm" variant="outline" onClick={p.openYear}>
              {t('periods.initByYear')}
            </Button>
            <Button size="sm" onClick={p.openNew}>
              {t('periods.addPeriod')}
            </Button>
          </>
        }
      />
      {p.loading ? (
        <p className="flex items-center justify-center gap-2 py-12 text-sm text-default-500">
          <Spinner className="size-4" />
          {t('periods.loading')}
        </p>
      ) : p.periods.length === 0 ? (
        <p className="py-12 text-center text-sm text-default-500">{t('periods.empty')}</p>
      ) : (
        <ul className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-3 2xl:grid-cols-4" aria-label={t('periods.title')}>
          {p.periods.map((period) => (
            <PeriodCard key={String(period.periodId)} period={period} hook={p} />
          ))}
        </ul>
      )}
      <PeriodDialog form={p.form} onChange={p.setForm} onSubmit={p.submit} saving={p.saving} />
      <YearDialog text={p.yearText} onChange={p.setYearText} onSubmit={p.submitYear} saving={p.initialising} />
      <MonthEndDialog
        period={p.monthEnd}
        onOpenChange={(open) => !open && p.closeMonthEnd()}
        onClosePeriod={(period) => p.changeStatus(period, 'close')}
        closing={p.busy?.action === 'close' && p.busy.periodId === String(p.monthEnd?.periodId)}
      />
    </div>
  );
}

function PeriodCard({ period, hook }: { period: PeriodRecord; hook: ReturnType<typeof usePeriods> }) {
  const { t } = useTranslation('settings');
  const look = periodLook(period.periodStatus);
  const busy = hook.busy?.periodId === String(period.periodId) ? hook.busy.action : null;
  return (
    <li className="flex flex-col gap-3 rounded-2xl border border-divider bg-content1 p-4" aria-label={period.periodName} data-period={period.periodCode}>
      <div className="flex items-center justify-between gap-2">
        <div className="flex min-w-0 items-center gap-2">
          <span className="truncate font-semibold">{period.periodName}</span>
          {period.isCurrent === 1 && <span className={cn(chipClass, 'bg-primary-50 text-primary')}>{t('periods.current')}</span>}
        </div>
        <span className={cn(chipClass, chipTone[look.color])}>{t(`periods.${look.chip}`)}</span>
      </div>
      <div className="flex flex-col gap-1 text-sm text-default-600">
        <span>{t('periods.codeLabel', { code: period.periodCode })}</span>
        <span>{t('periods.dateRange', { start: formatDate(period.startDate), end: formatDate(period.endDate) })}</span>
      </div>
      <div className="mt-auto flex flex-wrap gap-2">
        <Button size="sm" variant="outline" onClick={() => void hook.openEdit(period)}>
          {t('periods.modify')}
        </Button>
        {look.action === 'close' && (
          <Button size="sm" variant="outline" onClick={() => hook.openMonthEnd(period)}>
            {t('periods.monthEnd.open')}
          </Button>
        )}
        {look.action === 'close' && (
          <Button size="sm" variant="outline" disabled={busy !== null} onClick={() => void hook.changeStatus(period, 'close')}>
            {busy === 'close' && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('periods.closing')}
          </Button>
        )}
        {look.action === 'reopen' && (
          <Button size="sm" variant="outline" disabled={busy !== null} onClick={() => void hook.changeStatus(period, 'reopen')}>
            {busy === 'reopen' && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('periods.unclosing')}
          </Button>
        )}
        {/* The service deletes only an open period that is not the current one. */}
        {period.periodStatus === 1 && period.isCurrent !== 1 && (
          <Button size="sm" variant="danger" disabled={busy !== null} onClick={() => void hook.remove(period)}>
            {t('periods.delete')}
          </Button>
        )}
      </div>
    </li>
  );
}

function PeriodDialog({
  form,
  onChange,
  onSubmit,
  saving,
}: {
  form: PeriodForm | null;
  onChange: (form: PeriodForm | null) => void;
  onSubmit: () => void;
  saving: boolean;
}) {
  const { t } = useTranslation('settings');
  const edit = (change: Partial<PeriodForm>) => form && onChange({ ...form, ...change });
  const required = <span className="text-danger" aria-hidden> *</span>;
  return (
    <Dialog open={form !== null} onOpenChange={(open) => !open && onChange(null)}>
      <DialogContent className="max-w-lg" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t(form?.periodId !== null && form?.periodId !== undefined ? 'periods.modal.editTitle' : 'periods.modal.addTitle')}</DialogTitle>
        </DialogHeader>
        {form && (
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
            <label className={fieldClass}>
              <span>{t('periods.modal.periodCode')}{required}</span>
              <Input required value={form.periodCode} placeholder={t('periods.modal.periodCodePlaceholder')} onChange={(e) => edit({ periodCode: e.target.value })} />
            </label>
            <label className={fieldClass}>
              <span>{t('periods.modal.periodName')}{required}</span>
              <Input required value={form.periodName} placeholder={t('periods.modal.periodNamePlaceholder')} onChange={(e) => edit({ periodName: e.target.value })} />
            </label>
            <label className={fieldClass}>
              <span>{t('periods.modal.startDate')}{required}</span>
              <DateField required value={form.startDate} onChange={(value) => edit({ startDate: value })} />
            </label>
            <label className={fieldClass}>
              <span>{t('periods.modal.endDate')}{required}</span>
              <DateField required value={form.endDate} onChange={(value) => edit({ endDate: value })} />
            </label>
          </div>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onChange(null)}>
            {t('periods.cancel')}
          </Button>
          <Button disabled={saving} onClick={onSubmit}>
            {saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function YearDialog({ text, onChange, onSubmit, saving }: { text: string | null; onChange: (text: string | null) => void; onSubmit: () => void; saving: boolean }) {
  const { t } = useTranslation('settings');
  return (
    <Dialog open={text !== null} onOpenChange={(open) => !open && onChange(null)}>
      <DialogContent className="max-w-sm" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{t('periods.yearModal.title')}</DialogTitle>
        </DialogHeader>
        <label className={fieldClass}>
          {t('periods.yearModal.year')}
          <Input type="number" value={text ?? ''} placeholder={t('periods.yearModal.yearPlaceholder')} onChange={(e) => onChange(e.target.value)} />
        </label>
        <p className="text-xs text-default-500">{t('periods.yearModal.hint')}</p>
        <DialogFooter>
          <Button variant="outline" onClick={() => onChange(null)}>
            {t('periods.cancel')}
          </Button>
          <Button disabled={saving} onClick={onSubmit}>
            {saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
            {t('common.confirm')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
