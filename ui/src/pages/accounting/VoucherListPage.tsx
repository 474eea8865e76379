import { CheckCheck, Download, FilePlus2, Stamp } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { useVoucherActions } from './useVoucherActions';
import { useVoucherList } from './useVoucherList';
import { voucherColumns } from './voucherColumns';
import { VoucherFilterBar } from './VoucherFilterBar';
import { VoucherPager } from './VoucherPager';
import { VOUCHER_EDITOR_ROUTE, voucherEditorRoute } from './voucherRoutes';
import { selectedVoucherIds } from './voucherRows';
import { VoucherTable } from './VoucherTable';

/** The voucher list: find vouchers, review and post them in batches, open, delete and export them. */
export function VoucherListPage() {
  const { t } = useTranslation('vouchers');
  const navigate = useNavigate();
  const list = useVoucherList();
  const [selection, setSelection] = useState<Set<string>>(() => new Set());
  const actions = useVoucherActions({
    selectedIds: selectedVoucherIds(list.rows, selection),
    clearSelection: () => setSelection(new Set()),
    reload: list.reload,
    applied: list.applied,
  });

  const columns = voucherColumns(t, {
    onEdit: (voucherId) => navigate(voucherEditorRoute(voucherId)),
    onDelete: (voucherId) => void actions.deleteVoucher(voucherId),
  });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('list.title')}
        description={t('list.description')}
        actions={
          <Button onClick={() => navigate(VOUCHER_EDITOR_ROUTE)}>
            <FilePlus2 className="size-4" aria-hidden />
            {t('list.createAction')}
          </Button>
        }
      />
      <section className="card flex flex-col overflow-hidden rounded-xl border border-divider bg-content1">
        <div className="flex flex-col gap-3 border-b border-divider px-4 py-3">
          <VoucherFilterBar filter={list.filter} onEdit={list.editFilter} onSearch={list.search} onReset={list.reset} />
          <div className="flex flex-wrap gap-2">
            <Button size="sm" onClick={() => void actions.approve()} className="bg-success text-success-foreground hover:bg-success-700">
              <CheckCheck className="size-4" aria-hidden />
              {t('list.approve')}
            </Button>
            <Button size="sm" onClick={() => void actions.pass()}>
              <Stamp className="size-4" aria-hidden />
              {t('list.pass')}
            </Button>
            <Button size="sm" onClick={() => void actions.exportEntries()} className="bg-warning text-warning-foreground hover:bg-warning-700">
              <Download className="size-4" aria-hidden />
              {t('list.export')}
            </Button>
          </div>
        </div>
        <VoucherTable columns={columns} rows={list.rows} loading={list.loading} selection={selection} onSelectionChange={setSelection} />
        <VoucherPager page={list.applied.pageNum} pageSize={list.applied.pageSize} total={list.total} onPageChange={list.goToPage} />
      </section>
    </div>
  );
}
