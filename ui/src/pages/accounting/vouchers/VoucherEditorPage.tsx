import { useQuery } from '@tanstack/react-query';
import { ArrowLeft, ChevronLeft, ChevronRight, Copy, Keyboard, Loader2, Lock, Plus, Printer, Scale, Undo2 } from 'lucide-react';
import { Popover } from 'radix-ui';
import { useState, type KeyboardEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate, useSearchParams } from 'react-router';
import { errorMessage } from '@/components/feedback/errorMessage';
import { MasterDetailForm } from '@/components/MasterDetailForm';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { useOrgId } from '@/core/auth/useOrgId';
import { accountingApi, type VoucherRecord } from '../accountingApi';
import { accountingKeys } from '../accountingKeys';
import { voucherOpeningOf } from '../accountingRoutes';
import { formatCents } from '@/core/money/money';
import { chineseAmount } from './chineseAmount';
import { CommonSummaryMenu } from './CommonSummaryMenu';
import { documentLink } from './documentLink';
import { copyOfState, useVoucherTools } from './useVoucherTools';
import { VoucherPrint } from './VoucherPrint';
import { useEditorTabTitle } from './useEditorTabTitle';
import { useVoucherEditor, type SaveKind, type VoucherEditorInput } from './useVoucherEditor';
import { useForeignLines } from './useForeignLines';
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
  const [copyOf] = useState(() => (voucherId === null ? copyOfState(state) : null));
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
    copyOf,
  };
  return <VoucherEditor key={stored ? 'stored' : 'waiting'} {...input} />;
}

function VoucherEditor(input: VoucherEditorInput) {
  const { t } = useTranslation('vouchers');
  const statusText = useStatusText();
  const editor = useVoucherEditor(input);
  const { header, totals, readOnly, saving } = editor;
  const currencies = useForeignLines(editor.lines, header.voucherDate, editor.setLines, readOnly);
  const tools = useVoucherTools({ header, stored: input.stored, unsaved: editor.unsaved, openVoucher: editor.openVoucher });
  const navigate = useNavigate();
  const sourceLink = documentLink(input.stored?.source);

  const wordName = t(`create.voucherType.${header.voucherType}`);
  const period = periodOfDate(header.voucherDate);
  const periodLabel = period ? t('create.periodLabel', period) : t('common.dash');
  const editable = !readOnly;
  const locked = header.voucherId !== null && !editor.loading && readOnly;
  const stored = header.voucherId !== null && !editor.loading;
  // The heading says what is being done: a new voucher, one being edited, or one only shown.
  const title = editor.isNew ? t('create.title') : editable ? t('create.editTitle') : t('create.viewTitle');
  useEditorTabTitle(header.voucherNo ? t('create.tabTitle', { title, label: `${header.voucherType}-${header.voucherNo}` }) : undefined);

  // Ctrl+S saves and Ctrl+Enter saves and starts a new voucher, from any field of the editor.
  const handleKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || !editable) return;
    if (event.key === 's' || event.key === 'S') {
      event.preventDefault();
      void editor.save('save');
    } else if (event.key === 'Enter') {
      event.preventDefault();
      void editor.save('saveAndNew');
    }
  };

  const saveButton = (kind: SaveKind, label: string, variant: 'primary' | 'outline') => (
    <Button variant={variant} disabled={saving} aria-busy={saving || undefined} onClick={() => void editor.save(kind)}>
      {saving && <Loader2 className="size-4 animate-spin" aria-hidden />}
      {label}
    </Button>
  );

  return (
    <div className="flex flex-col gap-6" ref={editor.grid} onKeyDown={handleKeyDown}>
      <PageHeader
        title={title}
        description={t('create.headerDescription', { voucherType: wordName, period: periodLabel })}
        extra={
          stored ? (
            <span className="flex items-center gap-2">
              <VoucherStatusChip status={header.voucherStatus} />
              {input.stored?.reversedByLabel && <span className="text-xs text-danger">{t('create.reversedBy', { label: input.stored.reversedByLabel })}</span>}
              {sourceLink && (
                <Button size="sm" variant="link" onClick={() => navigate(sourceLink.path, { state: sourceLink.state })}>
                  {t('create.openDocument', { number: input.stored?.originalDocNo?.trim() || input.stored?.source?.ref })}
                </Button>
              )}
            </span>
          ) : undefined
        }
        actions={
          <>
            {stored && (
              <>
                <Button variant="outline" size="icon" aria-label={t('create.previous')} title={t('create.previous')} disabled={!tools.previousId} onClick={tools.goPrevious}>
                  <ChevronLeft className="size-4" aria-hidden />
                </Button>
                <Button variant="outline" size="icon" aria-label={t('create.next')} title={t('create.next')} disabled={!tools.nextId} onClick={tools.goNext}>
                  <ChevronRight className="size-4" aria-hidden />
                </Button>
                <Button variant="outline" onClick={() => void tools.print()}>
                  <Printer className="size-4" aria-hidden />
                  {t('create.print')}
                </Button>
                {!input.opening?.readOnly && (
                  <Button variant="outline" onClick={() => void tools.copy()}>
                    <Copy className="size-4" aria-hidden />
                    {t('create.copy')}
                  </Button>
                )}
                {tools.canReverse && !input.opening?.readOnly && (
                  <Button variant="outline" className="text-danger" disabled={tools.reversing} onClick={tools.reverse}>
                    <Undo2 className="size-4" aria-hidden />
                    {t('create.reverse')}
                  </Button>
                )}
              </>
            )}
            <Button variant="outline" onClick={() => editor.backToList()}>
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
            numberFromRule={editor.numberFromRule}
            onWordChange={editor.changeWord}
            onNumberChange={editor.changeNumber}
            onDateChange={editor.changeDate}
            onFieldChange={editor.changeHeaderField}
            extra={editable && <CommonSummaryMenu onPick={editor.applyCommonSummary} />}
          />
        }
        lines={editor.lines}
        lineColumns={voucherLineColumns(t, {
          readOnly,
          subjects: editor.subjects,
          subjectsLoading: editor.subjectsLoading,
          onLineChange: editor.updateLine,
          onSummaryTyped: editor.typeSummary,
          onCellKeyDown: editor.handleCellKeyDown,
          onEnter: editor.moveOn,
          onSubjectFocus: editor.loadSubjectSearch,
          currencies,
        })}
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
              {editable && <KeysHint />}
            </div>
            <div className="flex flex-wrap items-center gap-4 text-sm">
              <span className="text-default-600" data-testid="capital-total">
                {t('create.capitalTotal')}
                <span className="font-medium text-foreground">{chineseAmount(Math.max(totals.debitCents, totals.creditCents))}</span>
              </span>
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
          <Button variant="outline" onClick={() => editor.backToList()}>
            {t('create.cancel')}
          </Button>
        }
        primaryActions={editable ? saveButton('save', t('create.save'), 'primary') : null}
      />
      {tools.printing && <VoucherPrint vouchers={tools.printing} onDone={tools.donePrinting} />}
    </div>
  );
}

const KEYS = ['enter', 'copySummary', 'balance', 'swap', 'arrows', 'save', 'saveAndNew'] as const;

/** The entry keys, one press away in the footer. */
function KeysHint() {
  const { t } = useTranslation('vouchers');
  return (
    <Popover.Root>
      <Popover.Trigger asChild>
        <Button variant="ghost" size="sm">
          <Keyboard className="size-4" aria-hidden />
          {t('create.keysHint')}
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content side="top" align="start" sideOffset={6} className="z-50 rounded-lg border border-divider bg-content1 p-3 text-xs shadow-lg">
          <ul className="flex flex-col gap-1">
            {KEYS.map((key) => (
              <li key={key}>{t(`create.keys.${key}`)}</li>
            ))}
          </ul>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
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
