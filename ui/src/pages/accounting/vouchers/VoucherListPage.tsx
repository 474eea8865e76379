import { CheckCheck, Download, FilePlus2, Printer, Stamp, Undo2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { showError } from '@/components/feedback/toasts';
import { Button } from '@/components/ui/Button';
import type { VoucherRecord } from '../accountingApi';
import { useVoucherActions } from './useVoucherActions';
import { useVoucherList } from './useVoucherList';
import { voucherColumns } from './voucherColumns';
import { VoucherFilterBar } from './VoucherFilterBar';
import { listFilterOf, VOUCHER_EDITOR_ROUTE, voucherEditorRoute, type VoucherListState } from './voucherRoutes';
import type { VoucherRow } from './voucherRows';
import { VoucherPrint } from './VoucherPrint';
import { VoucherSettingsMenu } from './VoucherSettingsMenu';

const voucherOf = (row: VoucherRow) => row.voucherId;

/** The voucher list: find vouchers, review and post them in batches, open, delete and export them. */
export function VoucherListPage() {
  const { t } = useTranslation('vouchers');
  const navigate = useNavigate();
  // Back from the editor, the list shows the filter and page it was left on.
  const list = useVoucherList(listFilterOf(useLocation().state));
  const actions = useVoucherActions({
    selectedIds: list.selectedIds,
    clearSelection: () => list.setSelection(new Set()),
    applied: list.applied,
  });

  const state: VoucherListState = { listFilter: list.applied };
  const [printing, setPrinting] = useState<VoucherRecord[] | null>(null);
  // The selected vouchers of the page shown, in the page's order, as the list read them.
  const printSelected = () => {
    const chosen = new Set(list.selectedIds);
    const vouchers = [...new Map(list.rows.filter((row) => chosen.has(row.voucherId)).map((row) => [row.voucherId, row.voucher])).values()];
    if (vouchers.length === 0) return void showError(t('list.printSelectFirst'));
    setPrinting(vouchers);
  };
  const columns = voucherColumns(t, {
    onEdit: (voucherId) => navigate(voucherEditorRoute(voucherId), { state }),
    onDelete: actions.deleteVoucher,
    onOpenDocument: (link) => navigate(link.path, { state: link.state }),
    deleting: actions.deletePending,
  });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('list.title')}
        description={t('list.description')}
        actions={
          <Button onClick={() => navigate(VOUCHER_EDITOR_ROUTE, { state })}>
            <FilePlus2 className="size-4" aria-hidden />
            {t('list.createAction')}
          </Button>
        }
      />
      <DataTable
        ariaLabel={t('list.ariaLabel')}
        columns={columns}
        rows={list.rows}
        groupKey={voucherOf}
        loading={list.loading}
        emptyText={t('list.empty')}
        selectionMode="multiple"
        selectLabel={t('list.selectVoucher')}
        selectedKeys={list.selection}
        onSelectionChange={list.setSelection}
        page={list.applied.pageNum}
        pageSize={list.applied.pageSize}
        total={list.total}
        onPageChange={list.goToPage}
        toolbar={
          <div className="flex w-full flex-col gap-3">
            <VoucherFilterBar filter={list.filter} onEdit={list.editFilter} onSearch={list.search} onReset={list.reset} />
            <div className="flex flex-wrap gap-2">
              <Button size="sm" disabled={actions.batchPending} onClick={actions.approve} className="bg-success text-success-foreground hover:bg-success-700">
                <CheckCheck className="size-4" aria-hidden />
                {t('list.approve')}
              </Button>
              <Button size="sm" variant="outline" disabled={actions.batchPending} onClick={actions.unapprove}>
                <Undo2 className="size-4" aria-hidden />
                {t('list.unapprove')}
              </Button>
              <Button size="sm" disabled={actions.batchPending} onClick={actions.pass}>
                <Stamp className="size-4" aria-hidden />
                {t('list.pass')}
              </Button>
              <Button size="sm" variant="outline" onClick={printSelected}>
                <Printer className="size-4" aria-hidden />
                {t('list.print')}
              </Button>
              <Button size="sm" disabled={actions.exportPending} onClick={actions.exportEntries} className="bg-warning text-warning-foreground hover:bg-warning-700">
                <Download className="size-4" aria-hidden />
                {t('list.export')}
              </Button>
              <span className="ml-auto">
                <VoucherSettingsMenu />
              </span>
            </div>
          </div>
        }
      />
      {printing && <VoucherPrint vouchers={printing} onDone={() => setPrinting(null)} />}
    </div>
  );
}
