import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { errorMessage } from '@/components/feedback/errorMessage';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { api } from '@/core/api/api';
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
import { VOUCHER_LIST_ROUTE } from './voucherRoutes';
import { autoBalanceLine, voucherTotals } from './voucherTotals';
import { isEditableStatus, type VoucherRecord, type VoucherWord } from './voucherTypes';

export type SaveKind = 'draft' | 'save' | 'saveAndNew';

const VOUCHERS_PATH = 'finance/accounting/vouchers';

const textOf = (value: unknown) => (typeof value === 'string' || typeof value === 'number' ? String(value) : '');

/**
 * The editor's state and its calls to the service. `openedId` is the voucher the editor was opened
 * on, null for a new one; once a new voucher is first saved the editor holds the id the service gave
 * it, and every later save updates that voucher instead of creating another.
 */
export function useVoucherEditor(openedId: string | null) {
  const { t } = useTranslation('vouchers');
  const navigate = useNavigate();
  const [header, setHeader] = useState<EditorHeader>(() => newHeader());
  const [lines, setLines] = useState<EditorLine[]>(() => blankLines(MIN_LINES));
  const [loading, setLoading] = useState(openedId !== null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  // Set in the same tick as the click, so a double click cannot start a second create before the
  // first has answered with the id.
  const savingRef = useRef(false);
  // Only the newest number request may fill the field; a save or a newer request retires older ones.
  const numberRequest = useRef(0);

  const stored = header.voucherId !== null;
  // A voucher that failed to load is not known to be editable: saving the blank form over it would
  // replace its entries with whatever was typed blind.
  const readOnly = loading || loadFailed || (stored && !isEditableStatus(header.voucherStatus));

  // Texts are looked up when an answer arrives; a language switch must not re-run the opening load.
  const tRef = useRef(t);
  tRef.current = t;

  const requestNumber = useCallback(async (voucherType: VoucherWord, voucherDate: string) => {
    const request = ++numberRequest.current;
    if (!voucherDate) return;
    try {
      const answer = await api.post<{ voucherNo?: unknown; msg?: unknown }>(`${VOUCHERS_PATH}/nextVoucherNo`, { voucherType, voucherDate });
      if (request !== numberRequest.current) return;
      const voucherNo = textOf(answer?.voucherNo) || textOf(answer?.msg);
      setHeader((current) => ({ ...current, voucherNo }));
    } catch (failure) {
      if (request === numberRequest.current) showError(failure, tRef.current('create.getVoucherNoFailed'));
    }
  }, []);

  useEffect(() => {
    if (openedId === null) {
      void requestNumber('记', todayText());
      return () => void ++numberRequest.current;
    }
    let live = true;
    const load = async () => {
      try {
        const voucher = await api.get<VoucherRecord>(`${VOUCHERS_PATH}/${encodeURIComponent(openedId)}`);
        if (!live) return;
        if (!voucher || typeof voucher !== 'object') throw new Error(tRef.current('create.loadFailed'));
        setHeader(headerFromVoucher(voucher));
        setLines(linesFromVoucher(voucher.entries));
      } catch (failure) {
        if (!live) return;
        setLoadFailed(true);
        setError(errorMessage(failure) || tRef.current('create.loadFailed'));
      } finally {
        if (live) setLoading(false);
      }
    };
    void load();
    return () => {
      live = false;
    };
  }, [openedId, requestNumber]);

  const changeWord = (voucherType: VoucherWord) => {
    setHeader((current) => ({ ...current, voucherType }));
    if (!stored) void requestNumber(voucherType, header.voucherDate);
  };
  const changeDate = (voucherDate: string) => {
    setHeader((current) => ({ ...current, voucherDate }));
    if (!stored) void requestNumber(header.voucherType, voucherDate);
  };
  const changeNumber = (voucherNo: string) => setHeader((current) => ({ ...current, voucherNo }));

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

  const save = async (kind: SaveKind) => {
    if (savingRef.current || readOnly) return;
    const status = kind === 'draft' ? 0 : 1;
    const payload = voucherPayload(header, lines, status);
    const refusal = kind === 'draft' ? checkForDraft(header) : checkForSave(payload);
    if (refusal) return refuse(t(refusal));

    setError(null);
    savingRef.current = true;
    setSaving(true);
    ++numberRequest.current;
    let saved: VoucherRecord | undefined;
    try {
      if (payload.voucherId) await api.put(VOUCHERS_PATH, payload);
      else saved = await api.post<VoucherRecord>(VOUCHERS_PATH, payload);
    } catch (failure) {
      return refuse(errorMessage(failure) || t(kind === 'draft' ? 'create.draftSaveFailed' : 'create.saveFailed'));
    } finally {
      savingRef.current = false;
      setSaving(false);
    }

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
    navigate(VOUCHER_LIST_ROUTE);
  };

  return {
    header,
    lines,
    setLines,
    totals,
    loading,
    error,
    saving,
    readOnly,
    isNew: openedId === null,
    changeWord,
    changeDate,
    changeNumber,
    updateLine,
    autoBalance,
    applyCommonSummary,
    save,
    backToList: () => navigate(VOUCHER_LIST_ROUTE),
  };
}

export type VoucherEditorState = ReturnType<typeof useVoucherEditor>;
