/** A custom metric as the service lists it. */
export interface CustomMetric {
  id: string;
  name: string;
  code: string;
  description?: string | null;
  metricType: MetricType;
  aggregation: Aggregation;
  formula?: string | null;
  unit?: string | null;
  createdAt?: string | null;
}

export const METRIC_TYPES = ['manual', 'system'] as const;
export type MetricType = (typeof METRIC_TYPES)[number];
export const AGGREGATIONS = ['sum', 'avg', 'count', 'max', 'min'] as const;
export type Aggregation = (typeof AGGREGATIONS)[number];

/** The dialog's fields; `id` null for a new metric. */
export interface MetricForm {
  id: string | null;
  name: string;
  code: string;
  description: string;
  metricType: MetricType;
  aggregation: Aggregation;
  formula: string;
  unit: string;
}

export const emptyMetricForm = (): MetricForm => ({
  id: null,
  name: '',
  code: '',
  description: '',
  metricType: 'manual',
  aggregation: 'sum',
  formula: '',
  unit: '',
});

export const metricFormOf = (row: CustomMetric): MetricForm => ({
  id: row.id,
  name: row.name,
  code: row.code,
  description: row.description ?? '',
  metricType: row.metricType,
  aggregation: row.aggregation,
  formula: row.formula ?? '',
  unit: row.unit ?? '',
});

/** The first required field left blank (its label key), else the fields the save call sends. */
export function metricSave(form: MetricForm): { missing: 'name' | 'code' } | { fields: Record<string, unknown> } {
  const name = form.name.trim();
  const code = form.code.trim();
  if (!name) return { missing: 'name' };
  if (!code) return { missing: 'code' };
  const { id, description, metricType, aggregation, formula, unit } = form;
  return { fields: { ...(id ? { id } : {}), name, code, description, metricType, aggregation, formula, unit } };
}
