import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DefinitionRegister } from '../DefinitionRegister';
import { useDefinitionList } from '../useDefinitionList';
import { emptyMetricForm, metricFormOf, type CustomMetric, type MetricForm } from './customMetric';
import { customMetricColumns } from './customMetricColumns';
import { MetricDialog } from './MetricDialog';

/** The register of reusable business metric definitions. */
export function CustomMetricsPage() {
  const { t } = useTranslation('analysis');
  const list = useDefinitionList<CustomMetric>('custom-metrics');
  const [form, setForm] = useState<MetricForm | null>(null);
  const columns = customMetricColumns(t, {
    onEdit: (row) => setForm(metricFormOf(row)),
    onDelete: (row) => void list.remove(row, t('customMetrics.toast.deleted')),
  });
  return (
    <>
      <DefinitionRegister section="customMetrics" list={list} columns={columns} onCreate={() => setForm(emptyMetricForm())} />
      <MetricDialog form={form} onChange={setForm} onClose={() => setForm(null)} onSave={(fields) => list.save(fields, t('customMetrics.toast.saved'))} />
    </>
  );
}
