import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { ColumnDef } from '@tanstack/react-table';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showFailureNotice, showNotice, showSuccess } from '@/components/feedback/toasts';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { formatNumber } from '@/components/format/formatNumber';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { Input } from '@/components/ui/Input';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { DateField } from '@/components/dateField/DateField';
import { errorMessage } from '@/components/feedback/errorMessage';
import { useStoredWord } from '@/core/i18n/storedWords';
import { alibabaApi, PAGE_SIZE, paymentTotal, TABS, type AlibabaBill, type RecordRow, type TabKey } from './alibabaApi';

const shown = (value: unknown) => (value === null || value === undefined || value === '' ? EMPTY_VALUE : String(value));
const money = (value: unknown) => formatAmount(value);
// The Chinese label ends before the amount; the English one already holds it.
const totalLabel = (label: string, amount: string) => (label.includes(amount) ? label : label + amount);
type Row = RecordRow & { id: string | number };

const EMPTY_KEY: Record<TabKey, string> = {
  order: 'emptyOrder',
  pay: 'emptyPay',
  returnorder: 'emptyReturnOrder',
  returnpay: 'emptyReturnPay',
  record: 'emptyRecord',
};
const ARIA_KEY: Record<TabKey, string> = {
  order: 'orderAriaLabel',
  pay: 'payAriaLabel',
  returnorder: 'returnOrderAriaLabel',
  returnpay: 'returnPayAriaLabel',
  record: 'recordAriaLabel',
};

/** 1688 credit bills by billing period, their records in five tabs, and the abnormal-order check. */
export function AlibabaReconPage() {
  const { t } = useTranslation('recon');
  const word = useStoredWord();
  const orgId = useOrgId();
  const client = useQueryClient();
  const [fromDate, setFromDate] = useState('');
  const [toDate, setToDate] = useState('');
  const [selected, setSelected] = useState<string | number | null>(null);
  const [tab, setTab] = useState<TabKey>('order');
  const [search, setSearch] = useState('');
  const [check, setCheck] = useState(false);
  const [page, setPage] = useState(1);
  const [orderId, setOrderId] = useState('');
  const [importing, setImporting] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const tRef = useRef(t);
  tRef.current = t;

  const billsKey = ['recon', orgId, 'alibabaBills', fromDate, toDate] as const;
  const bills = useQuery({ queryKey: billsKey, queryFn: ({ signal }) => alibabaApi.bills(fromDate, toDate, signal), retry: false });
  useEffect(() => {
    if (bills.error) showFailureNotice(tRef.current('alibaba.toast.loadCardsFailed'), bills.error);
  }, [bills.error]);
  // Every load selects its first bill.
  useEffect(() => {
    if (bills.isFetching) return;
    setSelected(bills.error ? null : (bills.data?.[0]?.id ?? null));
    setPage(1);
  }, [bills.data, bills.error, bills.isFetching]);

  const query = { tab, settlementid: selected ?? '', search, check, page, orderId };
  const rows = useQuery({
    queryKey: ['recon', orgId, 'alibabaRows', query] as const,
    queryFn: ({ signal }) => alibabaApi.rows(query, signal),
    enabled: selected !== null,
    retry: false,
  });
  useEffect(() => {
    if (rows.error) showFailureNotice(tRef.current('alibaba.toast.loadRecordsFailed'), rows.error);
  }, [rows.error]);
  const records = selected === null || rows.error ? { rows: [], total: 0 } : (rows.data ?? { rows: [], total: 0 });
  const tableRows: Row[] = records.rows.map((r, i) => ({ ...r, id: (r.id as string | number | undefined) ?? `${page}-${i}` }));
  const totalPay = paymentTotal(records);

  const remove = useExclusiveMutation({ mutationKey: ['recon', orgId, 'alibabaDelete'], mutationFn: alibabaApi.remove });
  const reloadBills = () => client.invalidateQueries({ queryKey: ['recon', orgId, 'alibabaBills'] });

  const onDelete = (bill: AlibabaBill) => {
    if (!confirmAction(t('alibaba.confirm.deleteCard'))) return;
    remove.run(bill.id, {
      onSuccess: async () => {
        showSuccess(t('alibaba.toast.deleteSuccess'));
        await reloadBills();
      },
      onError: (error) => showFailureNotice(t('alibaba.toast.deleteFailed'), error),
    });
  };

  const onFile = async (file: File | undefined) => {
    if (fileInput.current) fileInput.current.value = '';
    if (!file) return;
    setImporting(true);
    try {
      const outcome = await alibabaApi.upload(file);
      if (outcome.kind === 'errors')
        showNotice({
          title: t('alibaba.toast.importWithErrors'),
          description: t('alibaba.toast.importWithErrorsDesc', { count: outcome.count ?? 0 }),
          color: 'warning',
        });
      else showSuccess(t('alibaba.toast.importSuccess'));
      await reloadBills();
    } catch (error) {
      showNotice({
        title: t('alibaba.toast.importFailed'),
        description: errorMessage(error),
        color: 'danger',
      });
    } finally {
      setImporting(false);
    }
  };

  const switchTab = (next: TabKey) => {
    if (next !== 'record') setOrderId('');
    setTab(next);
    setPage(1);
  };
  const openPayments = (id: string) => {
    setOrderId(id);
    setSearch('');
    setPage(1);
    setTab('record');
  };

  // The tabs reuse field names with other meanings (a repayment's paytype is not a bill's), so each tab
  // but the bill details, which owns the plain keys, has its headers in a group of its own.
  const columnsOf = (group: Exclude<TabKey, 'record'>) => {
    const prefix = group === 'order' ? 'alibaba.column' : `alibaba.column.${group}`;
    const col = (key: string, cell?: (r: Row) => ReactNode, align?: 'start' | 'center' | 'end'): ColumnDef<Row> => ({
      id: key,
      header: t(`${prefix}.${key}`),
      meta: align ? { align } : undefined,
      cell: ({ row }) => (cell ? cell(row.original) : shown(word(row.original[key]))),
    });
    const moneyCol = (key: string) => col(key, (r) => money(r[key]), 'end');
    return { col, moneyCol };
  };
  const order = columnsOf('order');
  const pay = columnsOf('pay');
  const returnOrder = columnsOf('returnorder');
  const returnPay = columnsOf('returnpay');
  const columns: Record<Exclude<TabKey, 'record'>, ColumnDef<Row>[]> = {
    order: [
      order.col('orderid', (r) => (
        // Wide enough for the service's note on the order to read as a sentence, not a column of words.
        <div className="flex min-w-48 flex-col">
          <button
            type="button"
            className="text-left text-primary hover:underline"
            title={t('alibaba.orderSearch.viewPaymentDetail')}
            onClick={() => openPayments(String(r.orderid ?? ''))}
          >
            {shown(r.orderid)}
          </button>
          {typeof r.remark === 'string' && r.remark && <span className="text-xs text-danger">{r.remark}</span>}
        </div>
      )),
      order.col('paytime'),
      order.col('name'),
      order.moneyCol('payamount'),
      order.moneyCol('confirmamount'),
      order.col('confirmtime'),
      order.col('paytype', undefined, 'center'),
      order.col('returntype', undefined, 'center'),
      order.moneyCol('returnamount'),
    ],
    pay: [pay.col('paytime'), pay.col('paymethod'), pay.col('paytype'), pay.moneyCol('amount')],
    returnorder: [
      returnOrder.col('orderid'),
      returnOrder.col('name'),
      returnOrder.moneyCol('payamount'),
      returnOrder.col('returntime'),
      returnOrder.moneyCol('returnamount'),
      returnOrder.col('returntype', undefined, 'center'),
      returnOrder.col('returnto', undefined, 'center'),
    ],
    returnpay: [
      returnPay.col('returntime'),
      returnPay.moneyCol('amount'),
      returnPay.col('returntype', undefined, 'center'),
      returnPay.col('number'),
    ],
  };
  const small = (text: ReactNode) => <span className="text-xs text-default-500">{text}</span>;
  const pcol = (key: string, cell: (r: Row) => ReactNode, align?: 'end'): ColumnDef<Row> => ({
    id: key,
    header: t(`alibaba.paymentColumn.${key}`),
    meta: align ? { align } : undefined,
    cell: ({ row }) => <div className="flex flex-col">{cell(row.original)}</div>,
  });
  const present = (v: unknown) => v !== null && v !== undefined && v !== '';
  const paymentColumns: ColumnDef<Row>[] = [
    pcol('number', (r) => (
      <>
        <span className="flex items-center gap-2">
          {shown(r.number)}
          {(r.paystatus === 1 || r.paystatus === 0) && (
            <span className={cn('rounded-full px-2 text-xs', r.paystatus === 1 ? 'bg-success-50 text-success' : 'bg-default-100 text-default-600')}>
              {t(r.paystatus === 1 ? 'alibaba.payStatus.paid' : 'alibaba.payStatus.unpaid')}
            </span>
          )}
        </span>
        {present(r.wname) && small(String(r.wname))}
      </>
    )),
    pcol('sku', (r) => (
      <span className="flex items-center gap-2">
        {present(r.image) ? <img src={String(r.image)} alt="" className="size-10 rounded object-cover" /> : <span className="size-10 rounded bg-default-200" />}
        <span className="flex flex-col">
          {shown(r.mname)}
          {small(shown(r.sku))}
        </span>
      </span>
    )),
    pcol('cname', (r) => (
      <>
        {shown(r.cname)}
        {present(r.payment_method) && small(t('alibaba.detail.payMethod', { method: r.payment_method }))}
      </>
    )),
    pcol('purchases', (r) => (
      <>
        {formatNumber(r.purchases)}
        {present(r.totalin) && small(t('alibaba.detail.warehousingCount', { n: r.totalin }))}
      </>
    )),
    pcol(
      'orderprice',
      (r) => (
        <>
          {money(r.orderprice)}
          {present(r.totalpay) && small(t('alibaba.detail.paid', { amount: money(r.totalpay) }))}
        </>
      ),
      'end',
    ),
    pcol('fee_type', (r) => (
      <>
        {shown(r.fee_type)}
        {present(r.opttime) && small(t('alibaba.detail.payDate', { date: formatDate(r.opttime) }))}
      </>
    )),
    pcol(
      'payprice',
      (r) => {
        const negative = Number(r.payprice) < 0;
        return (
          <>
            <span className={cn(negative && 'text-danger')}>
              {money(r.payprice)}
              {negative && `：${t('alibaba.detail.refund')}`}
            </span>
            {present(r.name) && small(t('alibaba.detail.operator', { name: r.name }))}
          </>
        );
      },
      'end',
    ),
    pcol('remark', (r) => shown(r.remark)),
  ];

  const billList = bills.error ? [] : (bills.data ?? []);
  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('alibaba.title')}
        description={t('alibaba.description')}
        actions={
          <div className="flex items-center gap-2">
            <label className="flex items-center gap-2 text-sm text-default-600">
              {t('alibaba.fromDate')}
              <DateField className="w-40" value={fromDate} onChange={(value) => setFromDate(value)} />
            </label>
            <label className="flex items-center gap-2 text-sm text-default-600">
              {t('alibaba.toDate')}
              <DateField className="w-40" value={toDate} onChange={(value) => setToDate(value)} />
            </label>
            <Button size="sm" disabled={importing} onClick={() => fileInput.current?.click()}>
              {importing && <Spinner />}
              {t('alibaba.importButton')}
            </Button>
            <input
              ref={fileInput}
              type="file"
              accept=".xlsx,.xls,.csv"
              className="hidden"
              data-testid="alibaba-file"
              onChange={(e) => void onFile(e.target.files?.[0])}
            />
          </div>
        }
      />
      <section className="flex gap-3 overflow-x-auto pb-2">
        {bills.isFetching && (
          <p className="flex items-center gap-2 text-sm text-default-500">
            <Spinner />
            {t('alibaba.loading')}
          </p>
        )}
        {!bills.isFetching && billList.length === 0 && <p className="text-sm text-default-500">{t('alibaba.emptyCards')}</p>}
        {!bills.isFetching &&
          billList.map((bill) => (
            // The card is a group, not a button: it holds the delete button, and a button may not hold
            // another. The bill day is the button that chooses it by keyboard; a click anywhere on the card does too.
            <div
              key={bill.id}
              role="group"
              aria-label={t('alibaba.card.billDate', { date: formatDate(bill.postdate) })}
              onClick={() => {
                setSelected(bill.id);
                setPage(1);
              }}
              className={cn(
                'min-w-[260px] cursor-pointer rounded-xl border bg-content1 p-4 text-sm shadow-sm',
                bill.id === selected ? 'border-primary ring-2 ring-primary/30' : 'border-divider',
              )}
            >
              <div className="mb-3 flex items-center justify-between gap-2">
                <button type="button" aria-pressed={bill.id === selected} className="rounded font-medium outline-offset-2">
                  {t('alibaba.card.billDate', { date: formatDate(bill.postdate) })}
                </button>
                <Button
                  size="sm"
                  variant="ghost"
                  className="text-danger"
                  onClick={(e) => {
                    e.stopPropagation();
                    onDelete(bill);
                  }}
                >
                  {t('alibaba.card.delete')}
                </Button>
              </div>
              <dl className="grid grid-cols-2 gap-x-4 gap-y-2">
                <div>
                  <dt className="text-xs text-default-500">{t('alibaba.card.alibabaAccount')}</dt>
                  <dd>{shown(bill.alibabaAccount)}</dd>
                </div>
                <div>
                  <dt className="text-xs text-default-500">{t('alibaba.card.amount')}</dt>
                  <dd>{money(bill.amount)}</dd>
                </div>
                <div>
                  <dt className="text-xs text-default-500">{t('alibaba.card.quantity')}</dt>
                  <dd>{formatNumber(bill.quantity)}</dd>
                </div>
                <div>
                  <dt className="text-xs text-default-500">{t('alibaba.card.payDate')}</dt>
                  <dd>
                    <span className="rounded-full bg-default-100 px-2 text-xs">{formatDate(bill.paydate)}</span>
                  </dd>
                </div>
                <div className="col-span-2">
                  <dt className="text-xs text-default-500">{t('alibaba.card.loadDate')}</dt>
                  <dd>{shown(bill.loaddate)}</dd>
                </div>
              </dl>
            </div>
          ))}
      </section>
      <section className="flex flex-col gap-3 rounded-xl border border-divider bg-content1 p-4">
        <div role="tablist" className="flex gap-4 border-b border-divider">
          {TABS.map((key) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={tab === key}
              onClick={() => switchTab(key)}
              className={cn('-mb-px border-b-2 px-1 pb-2 text-sm', tab === key ? 'border-primary text-primary' : 'border-transparent text-default-600')}
            >
              {t(`alibaba.tabs.${key}`)}
            </button>
          ))}
        </div>
        {tab === 'order' && (
          <div className="flex flex-wrap items-center gap-3">
            <label className="flex items-center gap-2 text-sm">
              {t('alibaba.orderSearch.orderNo')}
              <Input
                type="search"
                className="w-56"
                placeholder={t('alibaba.orderSearch.orderNoPlaceholder')}
                value={search}
                onChange={(e) => {
                  setSearch(e.target.value);
                  if (!e.target.value) setPage(1);
                }}
              />
            </label>
            <label className="flex items-center gap-2 text-sm">
              <input
                type="checkbox"
                role="switch"
                checked={check}
                onChange={(e) => {
                  setCheck(e.target.checked);
                  setPage(1);
                }}
              />
              {t('alibaba.orderSearch.checkAbnormal')}
            </label>
            <Button size="sm" variant="outline" onClick={() => (setPage(1), void rows.refetch())}>
              {t('alibaba.search')}
            </Button>
          </div>
        )}
        {tab === 'record' && (
          <div className="flex flex-wrap items-center gap-3">
            {orderId ? (
              <>
                <span className="rounded-full bg-primary-50 px-3 py-1 text-sm text-primary">{t('alibaba.orderIdChip', { orderId })}</span>
                <Button
                  size="sm"
                  variant="outline"
                  onClick={() => {
                    setOrderId('');
                    setPage(1);
                  }}
                >
                  {t('alibaba.clearFilter')}
                </Button>
              </>
            ) : (
              <>
                <label className="flex items-center gap-2 text-sm">
                  SKU
                  <Input
                    type="search"
                    className="w-56"
                    placeholder={t('alibaba.orderSearch.skuPlaceholder')}
                    value={search}
                    onChange={(e) => setSearch(e.target.value)}
                  />
                </label>
                <Button size="sm" variant="outline" onClick={() => (setPage(1), void rows.refetch())}>
                  {t('alibaba.search')}
                </Button>
              </>
            )}
            <span className="ml-auto text-sm" data-testid="alibaba-payment-total">
              {totalLabel(t('alibaba.paymentTotalLabel', { amount: money(totalPay) }), money(totalPay))}
            </span>
          </div>
        )}
        <DataTable<Row>
          columns={tab === 'record' ? paymentColumns : columns[tab]}
          rows={tableRows}
          loading={rows.isFetching}
          emptyText={selected === null ? t('alibaba.table.selectBillFirst') : t(`alibaba.table.${EMPTY_KEY[tab]}`)}
          ariaLabel={t(`alibaba.table.${ARIA_KEY[tab]}`)}
          page={page}
          pageSize={PAGE_SIZE}
          total={records.total}
          onPageChange={setPage}
        />
      </section>
    </div>
  );
}
