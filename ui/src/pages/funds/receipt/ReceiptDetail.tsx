import { useQuery } from '@tanstack/react-query';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDateTime } from '@/components/format/formatDate';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '@/components/ui/Dialog';
import { useOrgId } from '@/core/auth/useOrgId';
import { orDash } from '@/components/format/orDash';
import { fundsKeys } from '../fundsKeys';
import { receiptApi } from './receiptApi';
import { ReceiptStatusChip, useSourceText } from './ReceiptParts';

function Field({ label, children, wide = false }: { label: string; children: React.ReactNode; wide?: boolean }) {
  return (
    <div className={cn('flex flex-col gap-1', wide && 'col-span-2')}>
      <dt className="text-xs text-default-500">{label}</dt>
      <dd className="text-sm">{children}</dd>
    </div>
  );
}

/** One receipt in a side drawer, read when it opens. */
export function ReceiptDetail({ id, onClose }: { id: string | null; onClose: () => void }) {
  const { t } = useTranslation('funds');
  const orgId = useOrgId();
  const sourceText = useSourceText();
  const detail = useQuery({
    queryKey: [...fundsKeys.receipts(orgId), 'detail', id],
    queryFn: ({ signal }) => receiptApi.detail(id ?? '', signal),
    enabled: id !== null,
    retry: false,
  });
  useEffect(() => {
    if (detail.error) showError(detail.error);
  }, [detail.error]);
  const r = detail.error ? null : detail.data;
  const loading = detail.isFetching && !detail.data;

  return (
    <Dialog open={id !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        aria-describedby={undefined}
        className="top-0 right-0 left-auto flex h-full max-w-2xl translate-x-0 translate-y-0 flex-col rounded-none rounded-l-2xl sm:w-[36rem]"
      >
        <DialogHeader>
          <DialogTitle>{t('receipt.detail.title')}</DialogTitle>
        </DialogHeader>
        <div className="min-h-0 flex-1 overflow-y-auto">
          {loading ? (
            <div className="flex items-center justify-center gap-2 py-12 text-default-500" role="status">
              <Spinner className="size-5" />
              {t('common.loading')}
            </div>
          ) : !r ? (
            <p className="py-12 text-center text-sm text-default-500">{t('receipt.detail.empty')}</p>
          ) : (
            <dl className="grid grid-cols-2 gap-4">
              <Field label={t('receipt.cols.number')}>{orDash(r.number)}</Field>
              <Field label={t('receipt.cols.status')}>
                <ReceiptStatusChip status={r.status} />
              </Field>
              <Field label={t('receipt.cols.account')}>{orDash(r.accountName)}</Field>
              <Field label={t('receipt.cols.source')}>{sourceText(r.source)}</Field>
              <Field label={t('receipt.cols.amount')}>{formatAmount(r.amount, r.currency)}</Field>
              <Field label={t('receipt.cols.receiptDate')}>{formatDateTime(r.receiptDate)}</Field>
              <Field label={t('receipt.cols.shop')}>{orDash(r.shopId)}</Field>
              <Field label={t('receipt.cols.settlementId')}>{orDash(r.settlementId)}</Field>
              {r.cnyAmount !== null && r.cnyAmount !== undefined && (
                <Field label={t('receipt.detail.booked')}>{t('receipt.detail.bookedValue', { amount: formatAmount(r.cnyAmount, 'CNY'), rate: r.rate ?? '' })}</Field>
              )}
              <Field label={t('receipt.cols.remark')} wide>
                {orDash(r.remark)}
              </Field>
            </dl>
          )}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            {t('common.close')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
