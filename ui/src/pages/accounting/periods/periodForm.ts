import type { PeriodBody, PeriodRecord } from './periodsApi';

export interface PeriodForm {
  periodId: string | number | null;
  periodCode: string;
  periodName: string;
  startDate: string;
  endDate: string;
}

export const emptyPeriodForm = (): PeriodForm => ({ periodId: null, periodCode: '', periodName: '', startDate: '', endDate: '' });

export const periodFormOf = (p: PeriodRecord): PeriodForm => ({
  periodId: p.periodId,
  periodCode: p.periodCode ?? '',
  periodName: p.periodName ?? '',
  startDate: p.startDate ?? '',
  endDate: p.endDate ?? '',
});

/** The first missing field's warning key, in the order the dialog checks them; null when the form may be sent. */
export function periodProblem(form: PeriodForm): string | null {
  if (!form.periodCode.trim()) return 'periods.toast.codeRequired';
  if (!form.periodName.trim()) return 'periods.toast.nameRequired';
  if (!form.startDate) return 'periods.toast.startRequired';
  if (!form.endDate) return 'periods.toast.endRequired';
  return null;
}

export const periodBody = (form: PeriodForm): PeriodBody => ({
  periodId: form.periodId,
  periodCode: form.periodCode.trim(),
  periodName: form.periodName.trim(),
  startDate: form.startDate,
  endDate: form.endDate,
});

/** A whole year from 2000 to 2100, else null. */
export function yearOf(text: string): number | null {
  if (!text.trim()) return null;
  const year = Number(text);
  return Number.isInteger(year) && year >= 2000 && year <= 2100 ? year : null;
}

export type PeriodAction = 'close' | 'reopen' | null;

/** Chip and action for a status code: 2 closing, 3 closed; anything else reads as open, but only 1 offers closing. */
export function periodLook(status: unknown): { chip: 'statusOpen' | 'statusClosing' | 'statusClosed'; color: 'success' | 'warning' | 'default'; action: PeriodAction } {
  if (status === 2) return { chip: 'statusClosing', color: 'warning', action: null };
  if (status === 3) return { chip: 'statusClosed', color: 'default', action: 'reopen' };
  return { chip: 'statusOpen', color: 'success', action: status === 1 ? 'close' : null };
}
