/** A custom report as the service lists it. */
export interface CustomReport {
  id: string;
  name: string;
  description?: string | null;
  dataSource: DataSource;
  dimensions?: string[] | null;
  metrics?: string[] | null;
  createdAt?: string | null;
}

export const DATA_SOURCES = ['settlement', 'advertising', 'commerce'] as const;
export type DataSource = (typeof DATA_SOURCES)[number];

/** The dialog's fields: the dimensions and metrics as one text each; `id` null for a new report. */
export interface ReportForm {
  id: string | null;
  name: string;
  description: string;
  dataSource: DataSource;
  dimensions: string;
  metrics: string;
}

export const emptyReportForm = (): ReportForm => ({ id: null, name: '', description: '', dataSource: 'settlement', dimensions: '', metrics: '' });

/** The list as the table and the dialog show it. */
export const joinedList = (list: string[] | null | undefined) => (Array.isArray(list) ? list.join(', ') : '');

export const reportFormOf = (row: CustomReport): ReportForm => ({
  id: row.id,
  name: row.name,
  description: row.description ?? '',
  dataSource: row.dataSource,
  dimensions: joinedList(row.dimensions),
  metrics: joinedList(row.metrics),
});

/** A typed list: pieces between commas (also full-width ones) and line breaks, trimmed, blanks dropped. */
export const splitList = (text: string) =>
  text
    .split(/[,，\r\n]/)
    .map((piece) => piece.trim())
    .filter(Boolean);

/** A blank name (its label key), else the fields the save call sends. */
export function reportSave(form: ReportForm): { missing: 'name' } | { fields: Record<string, unknown> } {
  const name = form.name.trim();
  if (!name) return { missing: 'name' };
  const { id, description, dataSource } = form;
  return { fields: { ...(id ? { id } : {}), name, description, dimensions: splitList(form.dimensions), metrics: splitList(form.metrics), dataSource } };
}
