import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { COMPARISON_MODES } from './comparison';
import { AMOUNT_UNITS, type AmountUnit, type MonthOption } from './reportFormat';

export const selectClass = 'h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';

export interface PeriodControlsProps {
  texts: 'reportItems' | 'reportGenerate';
  months: MonthOption[];
  period: string;
  comparePeriod: string;
  unit: AmountUnit;
  onPeriodChange: (value: string) => void;
  onComparePeriodChange: (value: string) => void;
  onUnitChange: (value: AmountUnit) => void;
}

/** Report month, comparison month (none by default) and amount unit, as both statement pages choose them. */
export function PeriodControls({ texts, months, period, comparePeriod, unit, onPeriodChange, onComparePeriodChange, onUnitChange }: PeriodControlsProps) {
  const { t } = useTranslation('ledger');
  const id = useId();
  const field = 'flex flex-col gap-1.5 text-sm text-default-600';
  return (
    <>
      <label className={field} htmlFor={`${id}-period`}>
        {t(`${texts}.fieldPeriod`)}
        <select id={`${id}-period`} className={selectClass} value={period} onChange={(e) => onPeriodChange(e.target.value)}>
          {months.map((m) => (
            <option key={m.value} value={m.value}>
              {m.label}
            </option>
          ))}
        </select>
      </label>
      <label className={field} htmlFor={`${id}-compare`}>
        {t(`${texts}.fieldComparePeriod`)}
        <select id={`${id}-compare`} className={selectClass} value={comparePeriod} onChange={(e) => onComparePeriodChange(e.target.value)}>
          <option value="">{t(`${texts}.noComparePeriod`)}</option>
          {COMPARISON_MODES.map((mode) => (
            <option key={mode} value={mode}>
              {t(`reportComparison.${mode}`)}
            </option>
          ))}
          {months.map((m) => (
            <option key={m.value} value={m.value}>
              {m.label}
            </option>
          ))}
        </select>
      </label>
      <label className={field} htmlFor={`${id}-unit`}>
        {t(`${texts}.fieldAmountUnit`)}
        <select id={`${id}-unit`} className={selectClass} value={unit} onChange={(e) => onUnitChange(e.target.value as AmountUnit)}>
          {AMOUNT_UNITS.map((u) => (
            <option key={u} value={u}>
              {t(`${texts}.amountUnit.${u}`)}
            </option>
          ))}
        </select>
      </label>
    </>
  );
}
