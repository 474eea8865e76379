import { Filter, RotateCcw, Search } from 'lucide-react';
import { Popover } from 'radix-ui';
import { useId, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { SubjectPicker } from '@/components/pickers/SubjectPicker';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { Input } from '@/components/ui/Input';
import { MonthField } from '@/components/dateField/MonthField';
import { usePeriodMonthBounds } from '../reports/usePeriodMonths';
import { hasAdvancedFilter, type VoucherFilter } from './voucherFilter';

// Voided vouchers are not offered: they are only ever looked up by number.
const LISTED_STATUSES = ['0', '1', '2', '3'] as const;

export interface VoucherFilterBarProps {
  filter: VoucherFilter;
  onEdit: (change: Partial<VoucherFilter>) => void;
  onSearch: () => void;
  onReset: () => void;
}

function Field({ label, children }: { label: string; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-xs text-default-600">
        {label}
      </label>
      {children(id)}
    </div>
  );
}

export function VoucherFilterBar({ filter, onEdit, onSearch, onReset }: VoucherFilterBarProps) {
  const { t } = useTranslation('vouchers');
  const [advancedOpen, setAdvancedOpen] = useState(false);
  const advancedSet = hasAdvancedFilter(filter);
  // A month without a period holds no voucher, so the calendars offer only the books' months.
  const periodMonths = usePeriodMonthBounds();

  const handleAdvancedCancel = () => {
    onReset();
    setAdvancedOpen(false);
  };
  const handleAdvancedSearch = () => {
    onSearch();
    setAdvancedOpen(false);
  };

  return (
    <div className="flex flex-wrap items-end gap-3">
      <Field label={t('list.periodStart')}>
        {(id) => (
          <MonthField
            id={id}
            placeholder={t('list.monthPlaceholder')}
            value={filter.voucherDateStart}
            min={periodMonths.min}
            max={periodMonths.max}
            onChange={(value) => onEdit({ voucherDateStart: value })}
            className="w-40"
            size="sm"
          />
        )}
      </Field>
      <Field label={t('list.periodEnd')}>
        {(id) => (
          <MonthField
            id={id}
            placeholder={t('list.monthPlaceholder')}
            value={filter.voucherDateEnd}
            min={periodMonths.min}
            max={periodMonths.max}
            onChange={(value) => onEdit({ voucherDateEnd: value })}
            className="w-40"
            size="sm"
          />
        )}
      </Field>

      <Field label={t('list.status')}>
        {(id) => (
          <select
            id={id}
            value={filter.voucherStatus}
            onChange={(event) => onEdit({ voucherStatus: event.target.value })}
            className="h-8 w-32 rounded-lg border border-divider bg-content1 px-2 text-xs text-foreground"
          >
            <option value="">{t('list.allStatuses')}</option>
            {LISTED_STATUSES.map((status) => (
              <option key={status} value={status}>
                {t(`status.${status}`)}
              </option>
            ))}
          </select>
        )}
      </Field>

      <Popover.Root open={advancedOpen} onOpenChange={setAdvancedOpen}>
        <Popover.Trigger asChild>
          <Button
            variant="outline"
            size="sm"
            data-active={advancedSet || undefined}
            className={cn(advancedSet && 'border-warning bg-warning-50 text-warning hover:bg-warning-100')}
          >
            <Filter className="size-4" aria-hidden />
            {t('list.advancedFilter')}
          </Button>
        </Popover.Trigger>
        <Popover.Portal>
          <Popover.Content
            align="start"
            sideOffset={6}
            className="z-50 flex w-[360px] max-w-[calc(100vw-24px)] flex-col gap-3 rounded-xl border border-divider bg-content1 p-4 shadow-lg"
          >
            <Field label={t('list.voucherNo')}>
              {(id) => (
                <Input id={id} value={filter.voucherNo} placeholder={t('list.voucherNoPlaceholder')} onChange={(event) => onEdit({ voucherNo: event.target.value })} />
              )}
            </Field>
            <Field label={t('list.summary')}>
              {(id) => (
                <Input id={id} value={filter.summary} placeholder={t('list.summaryPlaceholder')} onChange={(event) => onEdit({ summary: event.target.value })} />
              )}
            </Field>
            <SubjectPicker value={filter.subjectId} onChange={(subjectId) => onEdit({ subjectId })} />
            <Field label={t('list.preparer')}>
              {(id) => (
                <Input id={id} value={filter.preparerBy} placeholder={t('list.preparerPlaceholder')} onChange={(event) => onEdit({ preparerBy: event.target.value })} />
              )}
            </Field>
            <div className="flex justify-end gap-2 pt-1">
              <Button variant="outline" size="sm" onClick={handleAdvancedCancel}>
                {t('list.filterCancel')}
              </Button>
              <Button size="sm" onClick={handleAdvancedSearch}>
                {t('list.filterSearch')}
              </Button>
            </div>
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>

      <Button size="sm" onClick={onSearch}>
        <Search className="size-4" aria-hidden />
        {t('list.search')}
      </Button>
      <Button variant="outline" size="sm" onClick={onReset}>
        <RotateCcw className="size-4" aria-hidden />
        {t('list.reset')}
      </Button>
    </div>
  );
}
