import { useQuery } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useOrgId } from '@/core/auth/useOrgId';
import { errorMessage } from '@/components/feedback/errorMessage';
import { saveFile } from '@/core/api/saveFile';
import { migrationApi, type Batch, type BatchFileKind, type DownloadFormat, type Inspection, type Mapping } from './migrationApi';
import { isCommittable, isMappingComplete, previewWait, refuseFile, SETTLEMENT_DATASET, systemTimeZone } from './migrationState';

export const migrationKeys = {
  all: (orgId: string) => ['migration', orgId] as const,
  catalog: (orgId: string) => [...migrationKeys.all(orgId), 'catalog'] as const,
  history: (orgId: string, page: number, refresh: number) => [...migrationKeys.all(orgId), 'batches', page, refresh] as const,
};

const UPLOAD_PROGRESS_FROM_BYTES = 1024 * 1024;

type BusyKey = 'inspect' | 'download' | 'batch' | 'preview' | 'commit' | 'undo' | 'retry';

/**
 * The migration page's state and its operations. One operation runs at a time: starting another
 * cancels it, and a cancelled operation reports nothing, so what the page shows always belongs to
 * the inputs on screen.
 */
export function useMigrationPage() {
  const { t } = useTranslation('migration');
  const orgId = useOrgId();

  const catalog = useQuery({ queryKey: migrationKeys.catalog(orgId), queryFn: ({ signal }) => migrationApi.catalog(signal) });
  const [datasetId, setDatasetId] = useState('products');
  const [source, setSource] = useState('');
  const [sourceAccount, setSourceAccount] = useState('');
  const [timezone, setTimezone] = useState(systemTimeZone);
  const [format, setFormat] = useState<DownloadFormat>('xlsx');
  const [file, setFile] = useState<File>();
  const [inspection, setInspection] = useState<Inspection>();
  const [sheet, setSheet] = useState<string>();
  const [mapping, setMapping] = useState<Mapping>({});
  const [batch, setBatch] = useState<Batch>();
  const [historyPage, setHistoryPage] = useState(1);
  const [historyRefresh, setHistoryRefresh] = useState(0);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState<BusyKey | ''>('');
  /** Percent of the file sent while an upload is under way; null otherwise. */
  const [uploaded, setUploaded] = useState<number | null>(null);
  const [confirmed, setConfirmed] = useState(false);
  const [fileInputKey, setFileInputKey] = useState(0);

  const history = useQuery({
    queryKey: migrationKeys.history(orgId, historyPage, historyRefresh),
    queryFn: ({ signal }) => migrationApi.batches(historyPage, signal),
  });

  const running = useRef<AbortController | null>(null);
  const failedText = useRef(t('failed'));
  failedText.current = t('failed');

  const cancelRunning = useCallback(() => {
    running.current?.abort();
    running.current = null;
  }, []);

  const run = useCallback(
    async <T,>(label: BusyKey, work: (signal: AbortSignal) => Promise<T>, onDone: (value: T) => void, onFail?: () => void) => {
      cancelRunning();
      const controller = new AbortController();
      running.current = controller;
      setBusy(label);
      setUploaded(null);
      setError('');
      try {
        const value = await work(controller.signal);
        if (controller.signal.aborted) return;
        onDone(value);
      } catch (failure) {
        if (controller.signal.aborted) return;
        onFail?.();
        setError(errorMessage(failure) || failedText.current);
      } finally {
        if (!controller.signal.aborted) {
          setBusy('');
          setUploaded(null);
          running.current = null;
        }
      }
    },
    [cancelRunning],
  );

  /** Any change of the inputs drops the preview, so a preview always belongs to the inputs shown. */
  const reset = useCallback(() => {
    cancelRunning();
    setBusy('');
    setBatch(undefined);
    setConfirmed(false);
    setError('');
  }, [cancelRunning]);

  // Another organisation or user starts the page afresh: a batch of one company is never shown under another.
  const firstOrg = useRef(orgId);
  useEffect(() => {
    if (firstOrg.current === orgId) return;
    firstOrg.current = orgId;
    reset();
    setDatasetId('products');
    setSource('');
    setSourceAccount('');
    setTimezone(systemTimeZone());
    setFormat('xlsx');
    setFile(undefined);
    setInspection(undefined);
    setSheet(undefined);
    setMapping({});
    setHistoryPage(1);
    setFileInputKey((k) => k + 1);
  }, [orgId, reset]);
  useEffect(() => cancelRunning, [cancelRunning]);

  const dataset = useMemo(() => catalog.data?.datasets.find((d) => d.id === datasetId), [catalog.data, datasetId]);
  const committable = isCommittable(batch);
  const idle = busy === '';

  const settlement = datasetId === SETTLEMENT_DATASET;

  /** Reads the file (a workbook's chosen sheet, else its first with cells) and takes its suggestions. */
  const inspect = (chosen: File, sheetName: string | undefined) =>
    void run(
      'inspect',
      (signal) => migrationApi.inspect(chosen, datasetId, sheetName, signal, uploadProgress(chosen, signal)),
      (found) => {
        setInspection(found);
        setSheet(found.sheet || undefined);
        setMapping({ ...found.suggestedMapping });
        // A settlement belongs to a store: the one the file names is proposed, an account that is
        // no store of the organisation is not kept.
        const stores = found.stores;
        if (stores) setSourceAccount((account) => (stores.includes(account) ? account : (found.proposedStore ?? '')));
      },
      () => {
        setInspection(undefined);
        setMapping({});
      },
    );

  const chooseFile = (chosen: File | undefined) => {
    reset();
    setFile(undefined);
    setInspection(undefined);
    setSheet(undefined);
    setMapping({});
    if (!chosen) return;
    const refusal = refuseFile(chosen, catalog.data?.limits.maxBytes);
    if (refusal) {
      setError(refusal === 'type' ? t('file.wrongType') : t('file.tooLarge'));
      setFileInputKey((k) => k + 1);
      return;
    }
    setFile(chosen);
    inspect(chosen, undefined);
  };

  const changeSheet = (name: string) => {
    if (!file) return;
    reset();
    setInspection(undefined);
    setMapping({});
    setSheet(name);
    inspect(file, name);
  };

  /**
   * Follows the upload of a large file, which takes long enough to want a figure; a small one goes
   * out at once. A cancelled operation's late progress is dropped.
   */
  const uploadProgress = (sending: File, signal: AbortSignal) =>
    sending.size < UPLOAD_PROGRESS_FROM_BYTES
      ? undefined
      : (sent: number, total: number) => {
          if (!signal.aborted && total > 0) setUploaded(Math.floor((sent * 100) / total));
        };

  const changeDataset = (id: string) => {
    reset();
    setDatasetId(id);
    setFile(undefined);
    setInspection(undefined);
    setSheet(undefined);
    setMapping({});
    setFileInputKey((k) => k + 1);
  };

  const changeInput = <V,>(set: (value: V) => void) => (value: V) => {
    reset();
    set(value);
  };

  const waitingFor = previewWait({
    source,
    sourceAccount,
    timezone,
    settlement,
    stores: inspection?.stores,
    inspected: !!file && !!inspection,
    mappingComplete: isMappingComplete(dataset, mapping),
  });
  const canPreview = idle && waitingFor === undefined;

  const refreshHistory = () => setHistoryRefresh((n) => n + 1);

  const preview = () => {
    if (!canPreview || !file) return;
    setBatch(undefined);
    setConfirmed(false);
    void run(
      'preview',
      (signal) =>
        migrationApi.preview({ file, dataset: datasetId, source, sourceAccount, timezone, mapping, sheet }, signal, uploadProgress(file, signal)),
      (answer) => {
        setBatch(answer);
        refreshHistory();
      },
    );
  };

  const commit = () => {
    if (!batch || !committable || !confirmed || !idle || !batch.previewToken) return;
    const token = batch.previewToken;
    void run(
      'commit',
      (signal) => migrationApi.commit(batch.id, token, signal),
      (answer) => {
        setBatch(answer);
        setConfirmed(false);
        refreshHistory();
      },
    );
  };

  /** Takes a committed batch's records back, once the user has confirmed it; the service refuses while anything depends on them. */
  const undo = () => {
    if (!batch || batch.status !== 'committed' || !idle) return;
    if (!window.confirm(t('batch.undoConfirm'))) return;
    const batchId = batch.id;
    void run(
      'undo',
      (signal) => migrationApi.undo(batchId, signal),
      (answer) => {
        setBatch(answer);
        refreshHistory();
      },
    );
  };

  const openBatch = (batchId: string, page = 1) => {
    setConfirmed(false);
    void run('batch', (signal) => migrationApi.batch(batchId, page, signal), setBatch);
  };

  const download = (work: (signal: AbortSignal) => Promise<Blob>, fileName: string) =>
    void run('download', work, (blob) => {
      saveFile(blob, fileName);
    });

  const downloadTemplate = () => download((s) => migrationApi.template(datasetId, format, s), `${datasetId}-template.${format}`);
  const downloadExport = () => download((s) => migrationApi.exportCurrent(datasetId, format, s), `${datasetId}-export.${format}`);
  const downloadReferences = () => download((s) => migrationApi.references(s), 'migration-references.xlsx');
  const downloadBatchFile = (kind: BatchFileKind) => {
    if (!batch) return;
    const name = kind === 'original' ? batch.fileName : `${batch.id}-${kind}.${format}`;
    download((s) => migrationApi.batchFile(batch.id, kind, format, s), name);
  };

  const reloadCatalog = () => {
    setError('');
    void catalog.refetch();
  };

  return {
    catalog,
    history,
    dataset,
    datasetId,
    source,
    sourceAccount,
    timezone,
    format,
    file,
    inspection,
    mapping,
    batch,
    historyPage,
    error,
    busy,
    uploaded,
    idle,
    confirmed,
    committable,
    canPreview,
    waitingFor,
    settlement,
    sheet,
    fileInputKey,
    setFormat,
    setHistoryPage,
    setConfirmed: (value: boolean) => setConfirmed(value && committable && idle),
    changeDataset,
    changeSource: changeInput(setSource),
    changeAccount: changeInput(setSourceAccount),
    changeTimezone: changeInput(setTimezone),
    changeMapping: changeInput((next: Mapping) => setMapping(next)),
    chooseFile,
    changeSheet,
    preview,
    commit,
    undo,
    openBatch,
    refreshHistory,
    reloadCatalog,
    downloadTemplate,
    downloadExport,
    downloadReferences,
    downloadBatchFile,
  };
}

export type MigrationPageState = ReturnType<typeof useMigrationPage>;
