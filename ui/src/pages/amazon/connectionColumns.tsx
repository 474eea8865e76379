import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatDateTime } from '@/components/format/formatDate';
import { Button } from '@/components/ui/Button';
import type { AmazonStore } from './amazonApi';
import { missingCredentials } from './connectionForm';

export type StoreRow = AmazonStore & { id: string };

export interface ConnectionActions {
  /** The store whose fetch is running, if any. */
  fetchingShopId?: string;
  onEdit: (row: StoreRow) => void;
  onFetch: (row: StoreRow) => void;
  onRemove: (row: StoreRow) => void;
}

const badge = 'inline-flex rounded-md px-2 py-0.5 text-xs';

export const connectionColumns = (t: TFunction<'amazon'>, actions: ConnectionActions): ColumnDef<StoreRow>[] => [
  { accessorKey: 'shopName', header: t('column.store') },
  {
    id: 'region',
    header: t('column.region'),
    cell: (c) => {
      const region = c.row.original.connection?.region;
      return region ? t(`region.${region}`) : <span className="text-default-500">{t('notConnected')}</span>;
    },
  },
  { id: 'marketplaces', header: t('column.marketplaces'), cell: (c) => c.row.original.connection?.marketplaceIds.join(', ') || EMPTY_VALUE },
  {
    id: 'credentials',
    header: t('column.credentials'),
    cell: (c) => {
      const connection = c.row.original.connection;
      if (!connection) return EMPTY_VALUE;
      const missing = missingCredentials(connection);
      return missing.length === 0 ? (
        <span className={`${badge} bg-success/10 text-success`}>{t('credentials.set')}</span>
      ) : (
        <span className={`${badge} bg-danger/10 text-danger`}>
          {t('credentials.notSet', { names: missing.map((key) => t(`form.${key}`)).join(t('listSeparator')) })}
        </span>
      );
    },
  },
  {
    id: 'schedule',
    header: t('column.schedule'),
    cell: (c) => {
      const connection = c.row.original.connection;
      if (!connection) return EMPTY_VALUE;
      if (connection.needsReauth) return <span className={`${badge} bg-danger/10 text-danger`}>{t('schedule.needsReauth')}</span>;
      return connection.scheduleOn ? (
        <span className={`${badge} bg-primary/10 text-primary`}>{t('schedule.on')}</span>
      ) : (
        <span className={`${badge} bg-default-100 text-default-600`}>{t('schedule.off')}</span>
      );
    },
  },
  {
    id: 'lastFetchAt',
    header: t('column.lastFetchAt'),
    cell: (c) => {
      const connection = c.row.original.connection;
      if (!connection) return EMPTY_VALUE;
      return connection.lastFetchAt ? formatDateTime(connection.lastFetchAt) : t('neverFetched');
    },
  },
  {
    id: 'lastError',
    header: t('column.lastError'),
    cell: (c) => {
      const error = c.row.original.connection?.lastError;
      return error ? <span className="text-danger">{error}</span> : EMPTY_VALUE;
    },
  },
  {
    id: 'actions',
    header: t('column.actions'),
    cell: (c) => {
      const row = c.row.original;
      if (!row.connection)
        return (
          <Button variant="link" size="sm" onClick={() => actions.onEdit(row)}>
            {t('action.connect')}
          </Button>
        );
      const fetching = actions.fetchingShopId === row.shopId;
      return (
        <div className="flex gap-3">
          <Button variant="link" size="sm" disabled={Boolean(actions.fetchingShopId)} aria-busy={fetching} onClick={() => actions.onFetch(row)}>
            {t(fetching ? 'action.fetching' : 'action.fetchNow')}
          </Button>
          <Button variant="link" size="sm" onClick={() => actions.onEdit(row)}>
            {t('action.edit')}
          </Button>
          <Button variant="link" size="sm" className="text-danger" onClick={() => actions.onRemove(row)}>
            {t('action.remove')}
          </Button>
        </div>
      );
    },
  },
];
