import { useQuery } from '@tanstack/react-query';
import { ArrowLeft, Loader2, Lock, Plus, Scale } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useSearchParams } from 'react-router';
import { errorMessage } from '@/components/feedback/errorMessage';
import { MasterDetailForm } from '@/components/MasterDetailForm';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { useOrgId } from '@/core/auth/useOrgId';
import { accountingApi, type VoucherRecord } from '../accountingApi';
import { accountingKeys } from '../accountingKeys';
import { voucherOpeningOf } from '../accountingRoutes';
import { formatCents } from '../cents';
import { CommonSummaryMenu } from './CommonSummaryMenu';
import { useVoucherEditor, type SaveKind, type VoucherEditorInput } from './useVoucherEditor';
import { voucherLineColumns } from './voucherLineColumns';
import { blankLine, periodOfDate } from './voucherLines';
import { VoucherHeaderFields } from './VoucherHeaderFields';
import { listFilterOf } from './voucherRoutes';
import { useStatusText, VoucherStatusChip } from './VoucherStatusChip';

/**
 * The voucher editor. The voucher to edit comes from the address; another voucher (or none) is a
 * new editor rather than the same one refilled, so nothing typed for one voucher leaks into the next.
 */
export function VoucherEditorPage() {
  const [params] = useSearchParams();
  const voucherId = params.get('voucherId') || null;
  return <StoredVoucherLoader key={voucherId ?? 'new'} voucherId={voucherId} />;
}

/**
 * Reads the opened voucher afresh (a cached copy may be older than the voucher) and starts the form
 * from the first answer. The form then owns what is typed; later answers never overwrite it.
 */
function StoredVoucherLoader({ voucherId }: { voucherId: string | null }) {
  const { t } = useTranslation('vouchers');
  const orgId = useOrgId();
  const { state } = useLocation();
  const listFilter = listFilterOf(state);
  const opening = voucherOpeningOf(state);
  const [stored, setStored] = useState<VoucherRecord | null>(null);
  const voucher = useQuery({
    queryKey: accountingKeys.voucher(orgId, voucherId ?? ''),
    queryFn: ({ signal }) => accountingApi.vouchers.get(voucherId ?? '', signal),
    enabled: voucherId !== null && stored === null,
    refetchOnMount: 'always',
  });
  const answered = voucher.isFetchedAfterMount && !voucher.isFetching;
  if (stored === null && answered && voucher.isSuccess && voucher.data) setStored(voucher.data);
  // An answer without a voucher is a failure too: the form must not offer to save over it blind.
  const failed = stored === null && answered && (voucher.isError || !voucher.data);

  const input: VoucherEditorInput = {
    openedId: voucherId,
    stored,
    loading: voucherId !== null && stored === null && !failed,
    loadError: failed ? errorMessage(voucher.error) || t('create.loadFailed') : null,
    listFilter,
    opening,
  };
  return <VoucherEditor key={stored ? 'stored' : 'waiting'} {...input} />;
}

function VoucherEditor(input: VoucherEditorInput) {
  const { t } = useTranslation('vouchers');
  const statusText = useStatusText();
  const editor = useVoucherEditor(input);
  const { header, totals, readOnly, saving } = editor;

  const wordName = t(`create.voucherType.${header.voucherType}`);
  const period = periodOfDate(header.voucherDate);
  const periodLabel = period ? t('create.periodLabel', period) : t('common.dash');
  const editable = !readOnly;
  const locked = header.voucherId !== null && !editor.loading && readOnly;

  const saveButton = (kind: SaveKind, label: string, variant: 'primary' | 'outline') => (
    <Button variant={variant} disabled={saving} aria-busy={saving || undefined} onClick={() => void editor.save(kind)}>
      {saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
      {label}
    </Button>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('create.title')}
        description={t('create.headerDescription', { voucherType: wordName, period: periodLabel })}
        extra={header.voucherId !== null && !editor.loading ? <VoucherStatusChip status={header.voucherStatus} /> : undefined}
        actions={
          <>
            <Button variant="outline" onClick={editor.backToList}>
              <ArrowLeft className="size-4" aria-hidden />
              {editor.returnsElsewhere ? t('create.back') : t('create.backToList')}
            </Button>
            {editable && saveButton('draft', t('create.saveDraft'), 'outline')}
            {editable && editor.isNew && saveButton('saveAndNew', t('create.saveAndNew'), 'outline')}
            {editable && saveButton('save', t('create.save'), 'primary')}
          </>
        }
      />

      {locked && (
        <p role="status" className="flex items-center gap-2 rounded-lg border border-warning-200 bg-warning-50 px-4 py-2.5 text-sm text-warning">
          <Lock className="size-4 shrink-0" aria-hidden />
          {t('create.readOnlyHint', { status: statusText(header.voucherStatus) })}
        </p>
      )}

      <MasterDetailForm
        title={wordName}
        loading={editor.loading}
        error={editor.error}
        fields={
          <VoucherHeaderFields
            header={header}
            periodLabel={periodLabel}
            readOnly={editor.headerReadOnly}
            onWordChange={editor.changeWord}
            onNumberChange={editor.changeNumber}
            onDateChange={editor.changeDate}
            extra={editable && <CommonSummaryMenu onPick={editor.applyCommonSummary} />}
          />
        }
        lines={editor.lines}
        lineColumns={voucherLineColumns(t, { readOnly, onLineChange: editor.updateLine })}
        lineKey={(line) => line.key}
        onLinesChange={editor.setLines}
        newLine={blankLine}
        readOnly={readOnly}
        emptyLinesText={t('create.emptyLines')}
        footer={
          <div className="flex flex-wrap items-center justify-between gap-3 border-t border-divider pt-4">
            <div className="flex gap-2">
              {editable && !totals.balanced && (
                <Button variant="outline" size="sm" onClick={editor.autoBalance}>
                  <Scale className="size-4" aria-hidden />
                  {t('create.autoBalance')}
                </Button>
              )}
              {editable && (
                <Button variant="outline" size="sm" onClick={() => editor.setLines([...editor.lines, blankLine()])}>
                  <Plus className="size-4" aria-hidden />
                  {t('create.addLine')}
                </Button>
              )}
            </div>
            <div className="flex flex-wrap items-center gap-4 text-sm">
              <Total label={t('create.debitTotal')}>{formatCents(totals.debitCents)}</Total>
              <Total label={t('create.creditTotal')}>{formatCents(totals.creditCents)}</Total>
              <span
                data-testid="balance-chip"
                className={cn(
                  'rounded-full px-2.5 py-0.5 text-xs font-medium',
                  totals.balanced ? 'bg-success-50 text-success' : 'bg-danger-50 text-danger',
                )}
              >
                {totals.balanced ? t('create.balanced') : t('create.unbalanced', { diff: formatCents(totals.differenceCents) })}
              </span>
            </div>
          </div>
        }
        secondaryActions={
          <Button variant="outline" onClick={editor.backToList}>
            {t('create.cancel')}
          </Button>
        }
        primaryActions={editable ? saveButton('save', t('create.save'), 'primary') : null}
      />
    </div>
  );
}

function Total({ label, children }: { label: string; children: ReactNode }) {
  return (
    <span className="text-default-600">
      {label}
      <span className="font-semibold tabular-nums text-foreground">{children}</span>
    </span>
  );
}
