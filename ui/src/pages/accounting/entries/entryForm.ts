import type { EntryBody, EntryFilter, EntryRecord, Id } from './entriesApi';

/** The entry dialog: amounts and the entry number as the text typed. */
export interface EntryForm {
  entryId: Id | null;
  voucherId: string;
  entryNo: string;
  debitAmount: string;
  creditAmount: string;
  summary: string;
  createdTime: string;
  subjectId: string | null;
  auxiliaryType: string | null;
  auxiliaryId: string | null;
}

export const emptyEntryFilter: EntryFilter = { voucherId: '', entryNo: '', debitAmount: '', creditAmount: '', summary: '', createdTime: '' };

export const newEntryForm = (): EntryForm => ({
  entryId: null,
  voucherId: '',
  entryNo: '',
  debitAmount: '',
  creditAmount: '',
  summary: '',
  createdTime: '',
  subjectId: null,
  auxiliaryType: null,
  auxiliaryId: null,
});

const text = (value: unknown) => (value === null || value === undefined ? '' : String(value));
const idText = (value: unknown) => (value === null || value === undefined || value === '' ? null : String(value));

/** The form filled from a detail: missing values become empty, numbers become their text. */
export function entryFormOf(e: EntryRecord): EntryForm {
  const day = text(e.createdTime).slice(0, 10);
  return {
    entryId: e.entryId,
    voucherId: text(e.voucherId),
    entryNo: text(e.entryNo),
    debitAmount: text(e.debitAmount),
    creditAmount: text(e.creditAmount),
    summary: text(e.summary),
    createdTime: /^\d{4}-\d{2}-\d{2}$/.test(day) ? day : '',
    subjectId: idText(e.subjectId),
    auxiliaryType: idText(e.auxiliaryType),
    auxiliaryId: idText(e.auxiliaryId),
  };
}

/** The first check that fails, as its text key, or null. */
export function entryProblem(form: EntryForm): string | null {
  if (!form.voucherId.trim()) return 'entries.validateNeedVoucherId';
  if (!form.entryNo.trim()) return 'entries.validateNeedEntryNo';
  return null;
}

// The typed text as a number; a text that is no number goes as it is, for the service to refuse by name.
const numberOf = (typed: string, empty: number | null) => {
  const t = typed.trim();
  if (!t) return empty ?? '';
  const n = Number(t);
  return Number.isFinite(n) ? n : t;
};

/** The body sent: amounts 0 when empty, the date left out when empty. */
export function entryBody(form: EntryForm): EntryBody {
  const body: EntryBody = {
    entryId: form.entryId,
    voucherId: form.voucherId.trim(),
    entryNo: numberOf(form.entryNo, null),
    subjectId: form.subjectId,
    debitAmount: numberOf(form.debitAmount, 0),
    creditAmount: numberOf(form.creditAmount, 0),
    summary: form.summary,
    auxiliaryType: form.auxiliaryType,
    auxiliaryId: form.auxiliaryId,
  };
  if (form.createdTime.trim()) body.createdTime = form.createdTime.trim();
  return body;
}

/** Another auxiliary type empties the item, which belonged to the type before. */
export const withAuxiliaryType = (form: EntryForm, auxiliaryType: string | null): EntryForm =>
  auxiliaryType === form.auxiliaryType ? form : { ...form, auxiliaryType, auxiliaryId: null };
