import { useEffect, useMemo } from 'react';
import { PERIOD_PICKER_PATH } from '@/components/pickers/PeriodPicker';
import { usePickerList } from '@/components/pickers/usePickerList';
import { isComparisonMode } from './comparison';
import { monthOptions, type MonthOption } from './reportFormat';

/**
 * The report months that have a period in the books. The period picker's cached list is used, so a
 * period added or removed on the periods page shows here too.
 */
export function usePeriodMonths(): MonthOption[] {
  const { items, loading, error, ensureLoaded } = usePickerList<{ periodCode?: string | null }>(PERIOD_PICKER_PATH);
  useEffect(() => ensureLoaded(), [ensureLoaded]);
  const codes = useMemo(() => (loading || error ? undefined : new Set(items.map((period) => period.periodCode ?? ''))), [items, loading, error]);
  return useMemo(() => monthOptions(new Date(), codes), [codes]);
}

/** A chosen month that is no longer offered falls back to the newest offered one (the comparison to none). */
export function useMonthsKeepChoice(months: MonthOption[], period: string, setPeriod: (value: string) => void, comparePeriod: string, setComparePeriod: (value: string) => void) {
  useEffect(() => {
    if (!months.some((m) => m.value === period)) setPeriod(months[0].value);
    if (comparePeriod && !isComparisonMode(comparePeriod) && !months.some((m) => m.value === comparePeriod)) setComparePeriod('');
  }, [months, period, setPeriod, comparePeriod, setComparePeriod]);
}

/**
 * The period codes of the books, oldest first; undefined until the list is in (or when it failed), so a
 * picker then stays unbounded rather than offering nothing.
 */
export function usePeriodCodes(): string[] | undefined {
  const { items, loading, error, ensureLoaded } = usePickerList<{ periodCode?: string | null }>(PERIOD_PICKER_PATH);
  useEffect(() => ensureLoaded(), [ensureLoaded]);
  return useMemo(() => {
    if (loading || error) return undefined;
    const codes = [...new Set(items.map((period) => period.periodCode ?? '').filter((code) => /^\d{6}$/.test(code)))].sort();
    return codes.length > 0 ? codes : undefined;
  }, [items, loading, error]);
}

/** The first and last month ("YYYY-MM") the books hold a period for: a month field's bounds. */
export function usePeriodMonthBounds(): { min?: string; max?: string } {
  const codes = usePeriodCodes();
  return useMemo(() => (codes ? { min: monthOfCode(codes[0]), max: monthOfCode(codes[codes.length - 1]) } : {}), [codes]);
}

const monthOfCode = (code: string) => `${code.slice(0, 4)}-${code.slice(4, 6)}`;
