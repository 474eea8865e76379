import type { Batch, Mapping, MigrationDataset } from './migrationApi';

export type StepNumber = 1 | 2 | 3 | 4;

/** The step the page is at: the committed result, a batch, an inspected file, or the start. */
export function currentStep(batch: Batch | undefined, inspected: boolean): StepNumber {
  if (batch?.status === 'committed') return 4;
  if (batch) return 3;
  return inspected ? 2 : 1;
}

/** Complete when every required field has a column. */
export function isMappingComplete(dataset: MigrationDataset | undefined, mapping: Mapping): boolean {
  if (!dataset) return false;
  return dataset.fields.every((field) => !field.required || Boolean(mapping[field.key]));
}

/** Only a clean, ready batch that still holds its token may be committed. */
export function isCommittable(batch: Batch | undefined): boolean {
  return Boolean(batch && batch.status === 'ready' && batch.previewToken && batch.summary.invalid === 0 && batch.summary.conflict === 0);
}

export type FileRefusal = 'type' | 'size';

/**
 * Why a chosen file cannot be used, if it cannot: its name must end in .xlsx or .csv, or in .txt or
 * .tsv as Amazon delivers its tab-separated reports, in any letter case.
 */
export function refuseFile(file: { name: string; size: number }, maxBytes: number | undefined): FileRefusal | undefined {
  if (!/\.(xlsx|csv|txt|tsv)$/i.test(file.name)) return 'type';
  if (maxBytes !== undefined && file.size > maxBytes) return 'size';
  return undefined;
}

/** A batch row's values as one line: "key: value · key: value". */
export function recordText(data: Record<string, string>): string {
  return Object.entries(data)
    .map(([key, value]) => `${key}: ${value}`)
    .join(' · ');
}

/** The system's time zone name, "Asia/Shanghai" when it gives none. */
export function systemTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'Asia/Shanghai';
  } catch {
    return 'Asia/Shanghai';
  }
}

/** Whole megabytes, rounded down, as the file line states the limit. */
export const megabytes = (bytes: number) => Math.floor(bytes / 1_048_576);

export const SETTLEMENT_DATASET = 'amazon_settlement';

export type PreviewWait = 'source' | 'account' | 'store' | 'timezone' | 'file' | 'mapping';

/**
 * What the preview still waits for, in the order the page asks for it; undefined when it can run.
 * A settlement file's account is one of the organisation's stores.
 */
export function previewWait(input: {
  source: string;
  sourceAccount: string;
  timezone: string;
  settlement: boolean;
  stores: string[] | undefined;
  inspected: boolean;
  mappingComplete: boolean;
}): PreviewWait | undefined {
  if (input.source === '') return 'source';
  if (input.settlement) {
    if (input.inspected && !input.stores?.includes(input.sourceAccount)) return 'store';
  } else if (input.sourceAccount.trim() === '') return 'account';
  if (input.timezone.trim() === '') return 'timezone';
  if (!input.inspected) return 'file';
  if (!input.mappingComplete) return 'mapping';
  return undefined;
}
