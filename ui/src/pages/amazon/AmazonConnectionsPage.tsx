import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showError, showFailureNotice, showNotice, showSuccess } from '@/components/feedback/toasts';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { useOrgId } from '@/core/auth/useOrgId';
import { amazonApi } from './amazonApi';
import { connectionColumns, type StoreRow } from './connectionColumns';
import { formOf, outcomeNotice, type ConnectionForm } from './connectionForm';
import { ConnectionDialog } from './ConnectionDialog';

/** Each Amazon store's link to its seller account: what it last fetched, what went wrong, and fetching on demand. */
export function AmazonConnectionsPage() {
  const { t } = useTranslation('amazon');
  const orgId = useOrgId();
  const [run, setRun] = useState(0);
  const [editing, setEditing] = useState<{ shopName: string; form: ConnectionForm }>();
  const [fetchingShopId, setFetchingShopId] = useState<string>();

  const stores = useQuery({
    queryKey: ['amazon', 'connections', orgId, run],
    queryFn: ({ signal }) => amazonApi.stores(signal),
    retry: false,
    gcTime: 0,
  });
  useEffect(() => {
    if (stores.isError) showError(stores.error);
  }, [stores.isError, stores.error]);
  const rows: StoreRow[] = stores.isError ? [] : (stores.data?.data ?? []).map((s) => ({ ...s, id: s.shopId }));
  const standIn = stores.data?.standIn ?? false;
  const reload = () => setRun((n) => n + 1);

  const handleFetch = async (row: StoreRow) => {
    if (!row.connection) return;
    setFetchingShopId(row.shopId);
    try {
      const notice = outcomeNotice(await amazonApi.fetchNow(row.connection.id));
      const title = t('fetch.title', { shop: row.shopName });
      if (notice.color === 'danger') showNotice({ title, description: notice.message, color: 'danger' });
      else {
        const later = notice.pending > 0 ? t('fetch.pending', { pending: notice.pending }) : '';
        showNotice({ title, description: t(notice.key, notice.values) + later, color: notice.color });
      }
    } catch (error) {
      showFailureNotice(t('fetch.title', { shop: row.shopName }), error);
    } finally {
      setFetchingShopId(undefined);
      reload();
    }
  };

  const handleRemove = async (row: StoreRow) => {
    if (!row.connection || !confirmAction(t('confirmRemove', { shop: row.shopName }))) return;
    try {
      await amazonApi.remove(row.connection.id);
      showSuccess(t('toast.removed'));
      reload();
    } catch (error) {
      showError(error);
    }
  };

  const columns = connectionColumns(t, {
    fetchingShopId,
    onEdit: (row) => setEditing({ shopName: row.shopName, form: formOf(row) }),
    onFetch: handleFetch,
    onRemove: handleRemove,
  });

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('title')}
        description={t('description')}
        actions={
          <Button size="sm" variant="outline" onClick={reload} disabled={stores.isFetching}>
            {t('action.refresh')}
          </Button>
        }
      />
      {standIn && <p className="rounded-lg bg-warning/10 px-4 py-2 text-sm text-warning-700">{t('standInNote')}</p>}
      <DataTable columns={columns} rows={rows} loading={stores.isFetching} emptyText={t('empty')} ariaLabel={t('title')} />
      {editing && (
        <ConnectionDialog
          shopName={editing.shopName}
          initial={editing.form}
          standIn={standIn}
          onClose={() => setEditing(undefined)}
          onSaved={() => {
            setEditing(undefined);
            reload();
          }}
        />
      )}
    </div>
  );
}
