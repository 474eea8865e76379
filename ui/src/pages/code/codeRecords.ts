import type { FieldConfig, TableConfig } from './codeTables';

export type CodeRecord = Record<string, unknown> & { id: string };
export interface CodePage {
  rows: CodeRecord[];
  total: number;
}

const asRecords = (rows: unknown[]): CodeRecord[] =>
  rows.filter((r): r is Record<string, unknown> => typeof r === 'object' && r !== null).map((r) => ({ ...r, id: String(r.id ?? '') }));

function rowsObject(value: Record<string, unknown>): CodePage | undefined {
  if (!Array.isArray(value.rows)) return undefined;
  const rows = asRecords(value.rows);
  return { rows, total: typeof value.total === 'number' ? value.total : rows.length };
}

/** A list answer in any of the shapes the service has used: the first that matches wins. */
export function readPage(answer: unknown): CodePage {
  if (Array.isArray(answer)) {
    const rows = asRecords(answer);
    return { rows, total: rows.length };
  }
  if (typeof answer !== 'object' || answer === null) return { rows: [], total: 0 };
  const object = answer as Record<string, unknown>;
  const direct = rowsObject(object);
  if (direct) return direct;
  for (const key of ['data', 'list', 'items', 'result']) {
    const member = object[key];
    if (Array.isArray(member)) {
      const rows = asRecords(member);
      return { rows, total: rows.length };
    }
    if (typeof member === 'object' && member !== null) {
      const nested = rowsObject(member as Record<string, unknown>);
      if (nested) return nested;
    }
  }
  return { rows: [], total: 0 };
}

/** A detail answer: its `data` member when that is an object, else the answer itself. */
export function readDetail(answer: unknown): Record<string, unknown> | undefined {
  if (typeof answer !== 'object' || answer === null) return undefined;
  const data = (answer as Record<string, unknown>).data;
  if (typeof data === 'object' && data !== null && !Array.isArray(data)) return data as Record<string, unknown>;
  return answer as Record<string, unknown>;
}

export type CodeForm = Record<string, string>;

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** A new record's form: the table's defaults, every other field empty. */
export const newForm = (table: TableConfig): CodeForm =>
  Object.fromEntries(table.form.map((f) => [f.key, table.defaults[f.key] ?? '']));

/** The form of a stored record: each field's value as text, missing values empty. */
export const formOf = (table: TableConfig, record: Record<string, unknown>): CodeForm =>
  Object.fromEntries(table.form.map((f) => [f.key, text(record[f.key])]));

/** The first required field left empty, in form order. */
export const missingField = (table: TableConfig, form: CodeForm): FieldConfig | undefined =>
  table.form.find((f) => f.required && !(form[f.key] ?? '').trim());

/** The form as sent: every empty text turned into null. */
export const bodyOf = (form: CodeForm): Record<string, string | null> =>
  Object.fromEntries(Object.entries(form).map(([key, value]) => [key, value === '' ? null : value]));

/** The applied filters worth sending: the ones not left empty. */
export const filledFilters = (filters: Record<string, string>): Record<string, string> =>
  Object.fromEntries(Object.entries(filters).filter(([, value]) => value.trim() !== ''));

export function exportFileName(prefix: string, endpoint: string, nowMs: number): string {
  const base = prefix || endpoint.split('/').filter(Boolean).pop() || 'export';
  return `${base}_${nowMs}.xlsx`;
}

/** A flag read as true: a true boolean, a non-zero number, or "1"/"true" in any letter case. */
export function flagIsTrue(value: unknown): boolean {
  if (typeof value === 'boolean') return value;
  if (typeof value === 'number') return value !== 0;
  if (typeof value === 'string') return value === '1' || value.toLowerCase() === 'true';
  return false;
}

/** What a version row is called in the rollback texts: its version, else its id. */
export const versionNoOf = (row: Record<string, unknown>): string => text(row.version) || text(row.id);
