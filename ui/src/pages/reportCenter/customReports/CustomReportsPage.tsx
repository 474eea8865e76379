import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DefinitionRegister } from '../DefinitionRegister';
import { useDefinitionList } from '../useDefinitionList';
import { emptyReportForm, reportFormOf, type CustomReport, type ReportForm } from './customReport';
import { customReportColumns } from './customReportColumns';
import { ReportDialog } from './ReportDialog';

/** The register of custom report definitions: a data source with its dimensions and metrics. */
export function CustomReportsPage() {
  const { t } = useTranslation('analysis');
  const list = useDefinitionList<CustomReport>('custom-reports');
  const [form, setForm] = useState<ReportForm | null>(null);
  const columns = customReportColumns(t, {
    onEdit: (row) => setForm(reportFormOf(row)),
    onDelete: (row) => void list.remove(row, t('customReports.toast.deleted')),
  });
  return (
    <>
      <DefinitionRegister section="customReports" list={list} columns={columns} onCreate={() => setForm(emptyReportForm())} />
      <ReportDialog form={form} onChange={setForm} onClose={() => setForm(null)} onSave={(fields) => list.save(fields, t('customReports.toast.saved'))} />
    </>
  );
}
