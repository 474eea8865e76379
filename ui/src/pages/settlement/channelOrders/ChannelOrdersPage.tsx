import { Plus } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { formatAmount } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import type { ChannelOrder } from '../ledgerApi';
import { LEDGER_PAGE_SIZE } from '../useLedgerList';
import { channelOrderColumns } from './channelOrderColumns';
import { ChannelOrderDialog } from './ChannelOrderDialog';
import { useChannelOrders } from './useChannelOrders';

/** Orders sold outside Amazon, kept by hand, with their totals in US dollars. */
export function ChannelOrdersPage() {
  const { t } = useTranslation('analysis');
  const list = useChannelOrders();
  const { summary } = list;
  const [dialogOpen, setDialogOpen] = useState(false);
  const [editing, setEditing] = useState<ChannelOrder | null>(null);

  const columns = channelOrderColumns(t, {
    onEdit: (order) => {
      setEditing(order);
      setDialogOpen(true);
    },
    onDelete: (order) => list.remove(order.id, t('channelOrders.confirmDelete', { number: order.orderNo })),
    deleting: list.pending,
  });

  const cards = [
    { label: t('channelOrders.summary.count'), value: formatNumber(summary.orderCount) },
    { label: t('channelOrders.summary.total'), value: formatAmount(summary.totalAmount, 'USD') },
    { label: t('channelOrders.summary.fee'), value: formatAmount(summary.totalFee, 'USD') },
    { label: t('channelOrders.summary.net'), value: formatAmount(summary.totalNet, 'USD') },
  ];

  const toolbar = (
    <div className="flex w-full flex-wrap items-end gap-2">
      <Input
        className="w-60"
        aria-label={t('channelOrders.searchPlaceholder')}
        placeholder={t('channelOrders.searchPlaceholder')}
        value={list.search}
        onChange={(e) => list.setSearch(e.target.value)}
      />
      <Button size="sm" variant="outline" onClick={list.query}>
        {t('query')}
      </Button>
      <Button
        size="sm"
        className="ml-auto"
        onClick={() => {
          setEditing(null);
          setDialogOpen(true);
        }}
      >
        <Plus className="size-4" aria-hidden />
        {t('channelOrders.form.createTitle')}
      </Button>
    </div>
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
      <ChannelOrderDialog editing={editing} open={dialogOpen} onOpenChange={setDialogOpen} saving={list.pending} onSave={list.save} />
    </div>
  );
}
