import { api } from '@/core/api/api';

const BASE = 'finance/migration';

export interface MigrationField {
  key: string;
  label: string;
  required: boolean;
}

export interface MigrationDataset {
  id: string;
  label: string;
  description: string;
  fields: MigrationField[];
}

export interface MigrationCatalog {
  datasets: MigrationDataset[];
  sources: { id: string; label: string }[];
  limits: { maxBytes: number; maxRows: number };
}

export interface Inspection {
  headers: string[];
  sampleRows: Record<string, string>[];
  rowCount: number;
  suggestedMapping: Record<string, string>;
  /** A workbook's sheets in order, and the one read; absent or empty for delimited text. */
  sheets?: string[];
  sheet?: string;
  /** For a settlement file: the organisation's Amazon stores, and the one the file names. */
  stores?: string[];
  proposedStore?: string;
}

/** Field key → column name; a field left out is not mapped. */
export type Mapping = Record<string, string>;

export type BatchStatus = 'ready' | 'invalid' | 'committed' | 'undone' | (string & {});
export type RowStatus = 'valid' | 'invalid' | 'duplicate' | 'conflict' | 'inserted' | (string & {});

export interface BatchSummary {
  total: number;
  valid: number;
  invalid: number;
  duplicate: number;
  conflict: number;
  inserted: number;
}

export interface BatchRow {
  rowNumber: number;
  status: RowStatus;
  data: Record<string, string>;
  targetId?: string;
  errors: string[];
}

/** One settlement of a settlement batch, as its file states it. */
export interface BatchSettlement {
  settlementId: string;
  start: string;
  end: string;
  currency: string;
  total: string | null;
  linesTotal: string | null;
  lines: number;
  addsUp: boolean;
}

export interface Batch {
  id: string;
  dataset: string;
  status: BatchStatus;
  previewToken?: string;
  fileName: string;
  source: string;
  sourceAccount: string;
  createdAt: string;
  summary: BatchSummary;
  rows: BatchRow[];
  totalRows: number;
  page: number;
  pageSize: number;
  settlements?: BatchSettlement[];
  warnings?: string[];
}

export interface BatchList {
  data: Batch[];
  total: number;
  pageSize: number;
}

export interface PreviewInput {
  file: File;
  dataset: string;
  source: string;
  sourceAccount: string;
  timezone: string;
  mapping: Mapping;
  sheet?: string;
}

export type UploadProgress = (sent: number, total: number) => void;

export type DownloadFormat = 'xlsx' | 'csv';
export type BatchFileKind = 'original' | 'normalized' | 'errors';

const batchPath = (batchId: string) => `${BASE}/batches/${encodeURIComponent(batchId)}`;

/** Every call of the migration page; the page never writes a path itself. */
export const migrationApi = {
  catalog: (signal?: AbortSignal) => api.request<MigrationCatalog>(`${BASE}/catalog`, { signal }),

  inspect(file: File, dataset: string, sheet: string | undefined, signal?: AbortSignal, onUploadProgress?: UploadProgress): Promise<Inspection> {
    const form = new FormData();
    form.append('file', file);
    form.append('dataset', dataset);
    if (sheet) form.append('sheet', sheet);
    return api.request<Inspection>(`${BASE}/inspect`, { method: 'POST', body: form, signal, onUploadProgress });
  },

  preview(input: PreviewInput, signal?: AbortSignal, onUploadProgress?: UploadProgress): Promise<Batch> {
    const form = new FormData();
    form.append('file', input.file);
    form.append('dataset', input.dataset);
    form.append('source', input.source);
    form.append('sourceAccount', input.sourceAccount.trim());
    form.append('timezone', input.timezone);
    form.append('mapping', JSON.stringify(input.mapping));
    if (input.sheet) form.append('sheet', input.sheet);
    return api.request<Batch>(`${BASE}/preview`, { method: 'POST', body: form, signal, onUploadProgress });
  },

  batches: (page: number, signal?: AbortSignal) =>
    api.request<BatchList>(`${BASE}/batches`, { query: { page, pageSize: 10 }, signal }),

  batch: (batchId: string, page: number, signal?: AbortSignal) =>
    api.request<Batch>(batchPath(batchId), { query: { page, pageSize: 20 }, signal }),

  commit: (batchId: string, previewToken: string, signal?: AbortSignal) =>
    api.request<Batch>(`${batchPath(batchId)}/commit`, { method: 'POST', body: { previewToken }, signal }),

  undo: (batchId: string, signal?: AbortSignal) => api.request<Batch>(`${batchPath(batchId)}/undo`, { method: 'POST', body: {}, signal }),

  template: (dataset: string, format: DownloadFormat, signal?: AbortSignal) =>
    api.request(`${BASE}/templates/${encodeURIComponent(dataset)}`, { query: { format }, binary: true, signal }),

  exportCurrent: (dataset: string, format: DownloadFormat, signal?: AbortSignal) =>
    api.request(`${BASE}/export/${encodeURIComponent(dataset)}`, { query: { format }, binary: true, signal }),

  references: (signal?: AbortSignal) => api.request(`${BASE}/references`, { query: { format: 'xlsx' }, binary: true, signal }),

  batchFile: (batchId: string, kind: BatchFileKind, format: DownloadFormat, signal?: AbortSignal) =>
    api.request(`${batchPath(batchId)}/download`, { query: { kind, format }, binary: true, signal }),
};
