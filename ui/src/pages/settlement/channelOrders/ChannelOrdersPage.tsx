import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { formatAmount } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import { PageHeader } from '@/components/PageHeader';
import type { ChannelOrder } from '../ledgerApi';
import { LedgerToolbar, useLedgerEditing } from '../LedgerParts';
import { LEDGER_PAGE_SIZE } from '../useLedgerList';
import { channelOrderColumns } from './channelOrderColumns';
import { ChannelOrderDialog } from './ChannelOrderDialog';
import { useChannelOrders } from './useChannelOrders';

/** Orders sold outside Amazon, kept by hand, with their totals in US dollars. */
export function ChannelOrdersPage() {
  const { t } = useTranslation('analysis');
  const list = useChannelOrders();
  const { summary } = list;
  const editor = useLedgerEditing<ChannelOrder>((order) => list.remove(order.id, t('channelOrders.confirmDelete', { number: order.orderNo })));
  const columns = useMemo(() => channelOrderColumns(t, editor.actions, list.pending), [t, editor.actions, list.pending]);

  const cards = [
    { label: t('channelOrders.summary.count'), value: formatNumber(summary.orderCount) },
    { label: t('channelOrders.summary.total'), value: formatAmount(summary.totalAmount, 'USD') },
    { label: t('channelOrders.summary.fee'), value: formatAmount(summary.totalFee, 'USD') },
    { label: t('channelOrders.summary.net'), value: formatAmount(summary.totalNet, 'USD') },
  ];

  const toolbar = (
    <LedgerToolbar
      searchLabel={t('channelOrders.searchPlaceholder')}
      search={list.search}
      onSearchChange={list.setSearch}
      queryLabel={t('query')}
      onQuery={list.query}
      createLabel={t('channelOrders.form.createTitle')}
      onCreate={editor.startCreate}
    />
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('channelOrders.title')} description={t('channelOrders.description')} />
      <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
        {cards.map((card) => (
          <div key={card.label} role="group" aria-label={card.label} className="rounded-2xl border border-divider bg-content1 p-4">
            <p className="text-sm text-default-500">{card.label}</p>
            <p className="mt-2 text-2xl font-semibold tabular-nums text-foreground">{card.value}</p>
          </div>
        ))}
      </div>
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <DataTable
          columns={columns}
          rows={list.rows}
          loading={list.loading}
          emptyText={t('channelOrders.empty')}
          ariaLabel={t('channelOrders.title')}
          toolbar={toolbar}
          page={list.page}
          pageSize={LEDGER_PAGE_SIZE}
          total={list.total}
          onPageChange={list.setPage}
        />
      </section>
      <ChannelOrderDialog editing={editor.editing} open={editor.dialogOpen} onOpenChange={editor.setDialogOpen} saving={list.pending} onSave={list.save} />
    </div>
  );
}
