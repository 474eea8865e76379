import { CancelledError, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { errorMessage } from '@/components/feedback/errorMessage';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { accountingApi, type VoucherRecord } from '../accountingApi';
import { accountingKeys, accountingMutations } from '../accountingKeys';
import type { VoucherOpening } from '../accountingRoutes';
import type { VoucherFilter } from './voucherFilter';
import { checkForDraft, checkForSave, voucherPayload } from './voucherPayload';
import {
  blankLines,
  headerFromVoucher,
  linesFromVoucher,
  MIN_LINES,
  newHeader,
  todayText,
  withCommonSummary,
  type EditorHeader,
  type EditorLine,
} from './voucherLines';
import { VOUCHER_LIST_ROUTE, type VoucherListState } from './voucherRoutes';
import { autoBalanceLine, voucherTotals } from './voucherTotals';
import { isEditableStatus, type VoucherWord } from './voucherTypes';

export type SaveKind = 'draft' | 'save' | 'saveAndNew';

export interface VoucherEditorInput {
  /** The voucher the editor was opened on, null for a new one. */
  openedId: string | null;
  /** That voucher as loaded; the form starts from it. Null for a new voucher or while it loads. */
  stored: VoucherRecord | null;
  /** The opened voucher is still loading, or failed to (`loadError`): nothing may be saved over it. */
  loading: boolean;
  loadError: string | null;
  /** The list's filter and page when the editor was opened from it, handed back on the way out. */
  listFilter: VoucherFilter | undefined;
  /** Opened from another page (a ledger): for reading only, and back to that page. */
  opening?: VoucherOpening;
}

/**
 * The editor's form and its calls to the service. Once a new voucher is first saved the editor holds
 * the id the service gave it, and every later save updates that voucher instead of creating another.
 */
export function useVoucherEditor({ openedId, stored, loading, loadError, listFilter, opening = {} }: VoucherEditorInput) {
  const { t } = useTranslation('vouchers');
  const navigate = useNavigate();
  const orgId = useOrgId();
  const client = useQueryClient();
  const [header, setHeader] = useState<EditorHeader>(() => (stored ? headerFromVoucher(stored) : newHeader()));
  const [lines, setLines] = useState<EditorLine[]>(() => (stored ? linesFromVoucher(stored.entries) : blankLines(MIN_LINES)));
  const [error, setError] = useState<string | null>(null);
  // Only the newest number request may fill the field; a save or a newer request retires older ones.
  const numberRequest = useRef(0);

  const saving = useExclusiveMutation({
    mutationKey: accountingMutations.voucherSave(orgId),
    mutationFn: accountingApi.vouchers.save,
    // Every list page and loaded voucher may show what changed; the next numbers moved too.
    onSuccess: () => void client.invalidateQueries({ queryKey: accountingKeys.vouchers(orgId) }),
  });

  const isStored = header.voucherId !== null;
  // A voucher that failed to load is not known to be editable: saving the blank form over it would
  // replace its entries with whatever was typed blind.
  const readOnly = loading || loadError !== null || opening.readOnly === true || (isStored && !isEditableStatus(header.voucherStatus));
  // While a save is on its way the header is what is being saved: it may not change under it.
  const headerReadOnly = readOnly || saving.pending;

  // Texts are looked up when an answer arrives; a language switch must not ask again.
  const tRef = useRef(t);
  tRef.current = t;
  const inFlight = saving.inFlight;

  const requestNumber = useCallback(
    async (voucherType: VoucherWord, voucherDate: string) => {
      const request = ++numberRequest.current;
      if (!voucherDate) return;
      try {
        const voucherNo = await client.fetchQuery({
          queryKey: accountingKeys.nextVoucherNumber(orgId, voucherType, voucherDate),
          queryFn: ({ signal }) => accountingApi.vouchers.nextNumber({ voucherType, voucherDate }, signal),
          staleTime: 0,
          gcTime: 0,
        });
        // A save started meanwhile (or a newer request) has the last word; a stored voucher keeps its number.
        if (request !== numberRequest.current || inFlight()) return;
        setHeader((current) => (current.voucherId !== null ? current : { ...current, voucherNo }));
      } catch (failure) {
        if (request === numberRequest.current && !(failure instanceof CancelledError)) showError(failure, tRef.current('create.getVoucherNoFailed'));
      }
    },
    [client, orgId, inFlight],
  );

  /** Retires every number request on its way, so none of their answers lands. */
  const retireNumberRequests = useCallback(() => {
    ++numberRequest.current;
    void client.cancelQueries({ queryKey: [...accountingKeys.vouchers(orgId), 'nextNumber'] });
  }, [client, orgId]);

  useEffect(() => {
    if (openedId !== null) return;
    void requestNumber('记', todayText());
    return retireNumberRequests;
    // Once per opening: the form's own changes ask through their handlers.
  }, [openedId, requestNumber, retireNumberRequests]);

  const changeWord = (voucherType: VoucherWord) => {
    if (headerReadOnly) return;
    setHeader((current) => ({ ...current, voucherType }));
    if (!isStored) void requestNumber(voucherType, header.voucherDate);
  };
  const changeDate = (voucherDate: string) => {
    if (headerReadOnly) return;
    setHeader((current) => ({ ...current, voucherDate }));
    if (!isStored) void requestNumber(header.voucherType, voucherDate);
  };
  const changeNumber = (voucherNo: string) => {
    if (!headerReadOnly) setHeader((current) => ({ ...current, voucherNo }));
  };

  const updateLine = (key: string, change: Partial<EditorLine>) =>
    setLines((current) => current.map((line) => (line.key === key ? { ...line, ...change } : line)));

  const totals = useMemo(() => voucherTotals(lines), [lines]);

  const autoBalance = () => {
    const line = autoBalanceLine(totals, t('create.autoBalanceSummary'));
    if (line) setLines((current) => [...current, line]);
  };
  const applyCommonSummary = (summary: string) => setLines((current) => withCommonSummary(current, summary));

  const startFresh = () => {
    setHeader(newHeader());
    setLines(blankLines(MIN_LINES));
    setError(null);
    void requestNumber('记', todayText());
  };

  const refuse = (text: string) => {
    setError(text);
    showError(text);
  };

  const { returnTo } = opening;
  const backToList = () =>
    returnTo
      ? navigate(returnTo.path, { state: returnTo.state })
      : navigate(VOUCHER_LIST_ROUTE, { state: listFilter ? ({ listFilter } satisfies VoucherListState) : undefined });

  const save = (kind: SaveKind) => {
    if (saving.inFlight() || readOnly) return;
    const status = kind === 'draft' ? 0 : 1;
    const payload = voucherPayload(header, lines, status);
    const refusal = kind === 'draft' ? checkForDraft(header) : checkForSave(payload);
    if (refusal) return refuse(t(refusal));

    setError(null);
    retireNumberRequests();
    saving.run(payload, {
      onError: (failure) => refuse(errorMessage(failure) || t(kind === 'draft' ? 'create.draftSaveFailed' : 'create.saveFailed')),
      onSuccess: (saved) => {
        const createdId = saved?.voucherId;
        setHeader((current) => ({
          ...current,
          voucherStatus: status,
          ...(createdId !== undefined && createdId !== null ? { voucherId: String(createdId) } : {}),
          ...(typeof saved?.voucherNo === 'string' && saved.voucherNo ? { voucherNo: saved.voucherNo } : {}),
        }));
        if (kind === 'draft') return void showSuccess(t('create.draftSaveSuccess'));
        if (openedId !== null) return void showSuccess(t('create.updateSuccess'));
        if (kind === 'saveAndNew') {
          showSuccess(t('create.saveSuccess'));
          return startFresh();
        }
        showSuccess(t('create.createSuccess'));
        backToList();
      },
    });
  };

  return {
    header,
    lines,
    setLines,
    totals,
    loading,
    error: error ?? loadError,
    saving: saving.pending,
    readOnly,
    headerReadOnly,
    isNew: openedId === null,
    changeWord,
    changeDate,
    changeNumber,
    updateLine,
    autoBalance,
    applyCommonSummary,
    save,
    backToList,
    returnsElsewhere: returnTo !== undefined,
  };
}

export type VoucherEditorState = ReturnType<typeof useVoucherEditor>;
