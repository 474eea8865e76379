import { CancelledError, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { errorMessage } from '@/components/feedback/errorMessage';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { useUnsavedChanges } from '@/core/tabs/unsavedChanges';
import { confirmAction } from '@/components/feedback/confirmAction';
import { SUBJECT_PICKER_PATH } from '@/components/pickers/SubjectPicker';
import { usePickerList } from '@/components/pickers/usePickerList';
import { accountingApi, type VoucherRecord } from '../accountingApi';
import { accountingKeys, accountingMutations } from '../accountingKeys';
import { VOUCHER_EDITOR_ROUTE, type VoucherOpening } from '../accountingRoutes';
import { balancingChange, LINE_CELLS, otherSide, summaryTyped, swappedSides, type LineCell } from './lineKeys';
import { firstLineProblem } from './lineProblems';
import { loadInitials, subjectOptions, type InitialsOf, type SubjectEntry } from './subjectOptions';
import type { VoucherFilter } from './voucherFilter';
import { checkForDraft, checkForSave, voucherPayload } from './voucherPayload';
import {
  blankLine,
  blankLines,
  headerFromVoucher,
  isCompleteDate,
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

/** What a save would send of the form, the status aside: equal signatures mean nothing is unsaved. */
const signatureOf = (header: EditorHeader, lines: readonly EditorLine[]) =>
  JSON.stringify([voucherPayload(header, lines, 0), lines.map((line) => line.subjectQuery)]);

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
  /** A new voucher started as a copy of this one: its word, lines and header notes, nothing stored. */
  copyOf?: VoucherRecord | null;
}

/** A copy's form: a new voucher (no id, number or entry ids) with the source's word, lines and notes. */
function copiedForm(source: VoucherRecord): { header: EditorHeader; lines: EditorLine[] } {
  const from = headerFromVoucher(source);
  const header = { ...newHeader(), voucherType: from.voucherType, attachmentCount: from.attachmentCount, originalDocNo: from.originalDocNo, remark: from.remark };
  const lines = linesFromVoucher(source.entries).map(({ entryId: _stored, ...line }) => line);
  return { header, lines };
}

/**
 * The editor's form and its calls to the service. Once a new voucher is first saved the editor holds
 * the id the service gave it, and every later save updates that voucher instead of creating another.
 */
export function useVoucherEditor({ openedId, stored, loading, loadError, listFilter, opening = {}, copyOf = null }: VoucherEditorInput) {
  const { t } = useTranslation('vouchers');
  const navigate = useNavigate();
  const orgId = useOrgId();
  const client = useQueryClient();
  const [copied] = useState(() => (!stored && copyOf ? copiedForm(copyOf) : null));
  const [header, setHeader] = useState<EditorHeader>(() => (stored ? headerFromVoucher(stored) : (copied?.header ?? newHeader())));
  const [lines, setLines] = useState<EditorLine[]>(() => (stored ? linesFromVoucher(stored.entries) : (copied?.lines ?? blankLines(MIN_LINES))));
  const [error, setError] = useState<string | null>(null);
  // What was last loaded or saved; the form differs from it while something is unsaved (a copy is).
  const [savedSignature, setSavedSignature] = useState(() => (copied ? signatureOf(newHeader(), blankLines(MIN_LINES)) : signatureOf(header, lines)));
  // Only the newest number request may fill the field; a save or a newer request retires older ones.
  const numberRequest = useRef(0);
  // The books number new vouchers from a coding rule: the number shown is a preview the save replaces.
  const [numberFromRule, setNumberFromRule] = useState(false);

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

  // The month and number a stored voucher was saved with: moved into another month it takes that
  // month's next free number, and moved back it gets its own again.
  const home = useRef(isStored ? { month: header.voucherDate.slice(0, 7), voucherNo: header.voucherNo } : null);

  const requestNumber = useCallback(
    async (voucherType: VoucherWord, voucherDate: string, forStored = false) => {
      const request = ++numberRequest.current;
      // Half-typed dates ("0002-12-3") would each ask, and each be refused with a toast.
      if (!isCompleteDate(voucherDate)) return;
      try {
        const { voucherNo, fromRule } = await client.fetchQuery({
          queryKey: accountingKeys.nextVoucherNumber(orgId, voucherType, voucherDate),
          queryFn: ({ signal }) => accountingApi.vouchers.nextNumber({ voucherType, voucherDate }, signal),
          staleTime: 0,
          gcTime: 0,
        });
        // A save started meanwhile (or a newer request) has the last word; a stored voucher keeps its number.
        if (request !== numberRequest.current || inFlight()) return;
        setNumberFromRule(fromRule);
        setHeader((current) => (current.voucherId !== null && !forStored ? current : { ...current, voucherNo }));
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

  const openingWord = useRef(header.voucherType);
  useEffect(() => {
    if (openedId !== null) return;
    void requestNumber(openingWord.current, todayText());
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
    if (!isStored) return void requestNumber(header.voucherType, voucherDate);
    const stayed = home.current;
    if (!stayed || !isCompleteDate(voucherDate)) return;
    if (voucherDate.slice(0, 7) !== stayed.month) return void requestNumber(header.voucherType, voucherDate, true);
    retireNumberRequests();
    setHeader((current) => ({ ...current, voucherNo: stayed.voucherNo }));
  };
  const changeNumber = (voucherNo: string) => {
    if (!headerReadOnly) setHeader((current) => ({ ...current, voucherNo }));
  };

  const updateLine = (key: string, change: Partial<EditorLine>) =>
    setLines((current) => current.map((line) => (line.key === key ? { ...line, ...change } : line)));
  const changeHeaderField = (change: Partial<Pick<EditorHeader, 'attachmentCount' | 'originalDocNo' | 'remark'>>) => {
    if (!headerReadOnly) setHeader((current) => ({ ...current, ...change }));
  };

  // A number asked for a new voucher is the service's, not the user's: it leaves nothing unsaved.
  const unsaved = !readOnly && signatureOf({ ...header, voucherNo: isStored ? header.voucherNo : '' }, lines) !== savedSignature;
  useUnsavedChanges(unsaved);

  // The subjects of the lines: every leaf with its whole path, searchable by pinyin initials once loaded.
  const subjectList = usePickerList<SubjectEntry>(SUBJECT_PICKER_PATH);
  const { ensureLoaded: ensureSubjects } = subjectList;
  const [initialsOf, setInitialsOf] = useState<InitialsOf | undefined>(undefined);
  const subjects = useMemo(() => subjectOptions(subjectList.items, initialsOf), [subjectList.items, initialsOf]);
  useEffect(() => {
    if (!readOnly) ensureSubjects();
  }, [readOnly, ensureSubjects]);
  const loadSubjectSearch = useCallback(() => {
    ensureSubjects();
    if (!initialsOf) void loadInitials().then((load) => setInitialsOf(() => load));
  }, [ensureSubjects, initialsOf]);

  // Keyboard entry: cells are found by their line and cell; a cell made by the same key press
  // (a new line) is focused once it is drawn.
  const grid = useRef<HTMLDivElement>(null);
  const [pendingFocus, setPendingFocus] = useState<{ line: number; cell: LineCell } | null>(null);
  const focusCell = useCallback((line: number, cell: LineCell) => {
    const input = grid.current?.querySelector<HTMLInputElement>(`[data-line="${line}"][data-cell="${cell}"]`);
    if (!input) return false;
    input.focus();
    input.select?.();
    return true;
  }, []);
  useEffect(() => {
    if (pendingFocus && focusCell(pendingFocus.line, pendingFocus.cell)) setPendingFocus(null);
  }, [pendingFocus, lines, focusCell]);

  /** Enter: the next cell, and from the last cell of the last line a new line. */
  const moveOn = (index: number, cell: LineCell) => {
    const at = LINE_CELLS.indexOf(cell);
    if (at < LINE_CELLS.length - 1) return void focusCell(index, LINE_CELLS[at + 1]);
    if (index + 1 >= lines.length) setLines((current) => [...current, blankLine()]);
    setPendingFocus({ line: index + 1, cell: 'summary' });
  };

  const handleCellKeyDown = (event: KeyboardEvent<HTMLInputElement>, index: number, cell: LineCell) => {
    if (event.ctrlKey || event.metaKey || event.altKey || event.nativeEvent.isComposing) return;
    const line = lines[index];
    if (event.key === 'Enter') {
      event.preventDefault();
      return moveOn(index, cell);
    }
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      // Never a step of the amount: arrows move between lines.
      event.preventDefault();
      const target = index + (event.key === 'ArrowDown' ? 1 : -1);
      if (target >= 0 && target < lines.length) focusCell(target, cell);
      return;
    }
    if (cell !== 'debitAmount' && cell !== 'creditAmount') return;
    if (event.key === '=') {
      event.preventDefault();
      const change = balancingChange(lines, index, cell);
      if (change) {
        updateLine(line.key, change);
        if (change[cell] === '') setPendingFocus({ line: index, cell: otherSide(cell) });
      }
    } else if (event.key === ' ') {
      event.preventDefault();
      updateLine(line.key, swappedSides(line));
      setPendingFocus({ line: index, cell: otherSide(cell) });
    }
  };

  const typeSummary = (index: number, text: string) => {
    const key = lines[index]?.key;
    if (key) updateLine(key, { summary: summaryTyped(lines, index, text) });
  };

  const totals = useMemo(() => voucherTotals(lines), [lines]);

  const autoBalance = () => {
    const line = autoBalanceLine(totals, t('create.autoBalanceSummary'));
    if (line) setLines((current) => [...current, line]);
  };
  const applyCommonSummary = (summary: string) => setLines((current) => withCommonSummary(current, summary));

  const startFresh = () => {
    const header = newHeader();
    const lines = blankLines(MIN_LINES);
    setHeader(header);
    setLines(lines);
    setSavedSignature(signatureOf(header, lines));
    setError(null);
    void requestNumber('记', todayText());
  };

  const refuse = (text: string) => {
    setError(text);
    showError(text);
  };

  const { returnTo } = opening;
  /** Leaving with unsaved input asks first; true when the user lets it go. */
  const mayLeave = () => !unsaved || confirmAction(t('create.leaveUnsaved'));
  const backToList = (ask = true) => {
    if (ask && !mayLeave()) return;
    if (returnTo) navigate(returnTo.path, { state: returnTo.state });
    else navigate(VOUCHER_LIST_ROUTE, { state: listFilter ? ({ listFilter } satisfies VoucherListState) : undefined });
  };
  /** Opens another voucher (or a new one) in this tab, the way back to the list kept. */
  const openVoucher = (path: string, state: object = {}): boolean => {
    if (!mayLeave()) return false;
    void navigate(path, { state: { ...(listFilter ? { listFilter } : {}), ...state } });
    return true;
  };

  const save = (kind: SaveKind) => {
    if (saving.inFlight() || readOnly) return;
    const status = kind === 'draft' ? 0 : 1;
    const payload = voucherPayload(header, lines, status);
    // A line that does not say what would be saved is fixed first, for a draft too.
    const problem = firstLineProblem(lines);
    if (problem) return refuse(t('create.lineRefused', { n: problem.n, problem: t(problem.problem, { subject: lines[problem.n - 1].subjectQuery?.trim() ?? '' }) }));
    const refusal = kind === 'draft' ? checkForDraft(header) : checkForSave(payload);
    if (refusal) return refuse(t(refusal));

    setError(null);
    retireNumberRequests();
    saving.run(payload, {
      onError: (failure) => refuse(errorMessage(failure) || t(kind === 'draft' ? 'create.draftSaveFailed' : 'create.saveFailed')),
      onSuccess: (saved) => {
        const createdId = saved?.voucherId;
        const savedHeader: EditorHeader = {
          ...header,
          voucherStatus: status,
          ...(createdId !== undefined && createdId !== null ? { voucherId: String(createdId) } : {}),
          ...(typeof saved?.voucherNo === 'string' && saved.voucherNo ? { voucherNo: saved.voucherNo } : {}),
        };
        setHeader((current) => ({ ...current, voucherStatus: savedHeader.voucherStatus, voucherId: savedHeader.voucherId, voucherNo: savedHeader.voucherNo }));
        setSavedSignature(signatureOf(savedHeader, lines));
        home.current = { month: savedHeader.voucherDate.slice(0, 7), voucherNo: savedHeader.voucherNo };
        if (kind === 'draft') return void showSuccess(t('create.draftSaveSuccess'));
        if (openedId !== null && kind === 'saveAndNew') {
          showSuccess(t('create.updateSuccess'));
          return navigate(VOUCHER_EDITOR_ROUTE, { state: listFilter ? { listFilter } : undefined });
        }
        if (openedId !== null) return void showSuccess(t('create.updateSuccess'));
        if (kind === 'saveAndNew') {
          showSuccess(t('create.saveSuccess'));
          return startFresh();
        }
        showSuccess(t('create.createSuccess'));
        backToList(false);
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
    numberFromRule: numberFromRule && !isStored,
    isNew: openedId === null,
    changeWord,
    changeDate,
    changeNumber,
    changeHeaderField,
    updateLine,
    typeSummary,
    handleCellKeyDown,
    moveOn,
    grid,
    subjects,
    subjectsLoading: subjectList.loading,
    loadSubjectSearch,
    unsaved,
    openVoucher,
    autoBalance,
    applyCommonSummary,
    save,
    backToList,
    returnsElsewhere: returnTo !== undefined,
  };
}

export type VoucherEditorState = ReturnType<typeof useVoucherEditor>;
