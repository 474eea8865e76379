import { describe, expect, it } from 'vitest';
import type { Batch, MigrationDataset } from './migrationApi';
import { currentStep, isCommittable, isMappingComplete, megabytes, previewWait, recordText, refuseFile } from './migrationState';

const batch = (over: Partial<Batch> = {}): Batch => ({
  id: 'mb1',
  dataset: 'products',
  status: 'ready',
  previewToken: 't',
  fileName: 'p.csv',
  source: 'lingxing',
  sourceAccount: 'a',
  createdAt: '2026-01-01T00:00:00Z',
  summary: { total: 1, valid: 1, invalid: 0, duplicate: 0, conflict: 0, inserted: 0 },
  rows: [],
  totalRows: 1,
  page: 1,
  pageSize: 20,
  ...over,
});

describe('isCommittable', () => {
  it.each([
    { why: 'a clean ready batch with its token', b: batch(), ok: true },
    { why: 'no token (reopened without one)', b: batch({ previewToken: undefined }), ok: false },
    { why: 'a conflict row', b: batch({ summary: { ...batch().summary, conflict: 1 } }), ok: false },
    { why: 'an invalid row', b: batch({ summary: { ...batch().summary, invalid: 1 } }), ok: false },
    { why: 'already committed', b: batch({ status: 'committed' }), ok: false },
    { why: 'no batch', b: undefined, ok: false },
  ])('$why → $ok', ({ b, ok }) => expect(isCommittable(b)).toBe(ok));
});

describe('refuseFile', () => {
  it.each([
    { name: 'data.XLSX', size: 10, refusal: undefined },
    { name: 'data.csv', size: 10, refusal: undefined },
    { name: 'settlement.txt', size: 10, refusal: undefined },
    { name: 'report.TSV', size: 10, refusal: undefined },
    { name: 'data.xls', size: 10, refusal: 'type' },
    { name: 'data.txt.exe', size: 10, refusal: 'type' },
    { name: 'big.csv', size: 21, refusal: 'size' },
  ])('$name of $size bytes', ({ name, size, refusal }) => expect(refuseFile({ name, size }, 20)).toBe(refusal));
});

it('steps follow the batch, then the inspection', () => {
  expect(currentStep(undefined, false)).toBe(1);
  expect(currentStep(undefined, true)).toBe(2);
  expect(currentStep(batch(), true)).toBe(3);
  expect(currentStep(batch({ status: 'committed' }), true)).toBe(4);
});

it('a mapping is complete only when every required field has a column', () => {
  const dataset: MigrationDataset = {
    id: 'products',
    label: '商品',
    description: '',
    fields: [
      { key: 'sku', label: 'SKU', required: true },
      { key: 'brand', label: '品牌', required: false },
    ],
  };
  expect(isMappingComplete(dataset, { brand: 'b' })).toBe(false);
  expect(isMappingComplete(dataset, { sku: '' })).toBe(false);
  expect(isMappingComplete(dataset, { sku: 'SKU' })).toBe(true);
});

it('formats the limit and a record as the page shows them', () => {
  expect(megabytes(20_971_520)).toBe(20);
  expect(megabytes(20_971_519)).toBe(19);
  expect(recordText({ sku: 'A1', name: '耳机' })).toBe('sku: A1 · name: 耳机');
});

describe('previewWait', () => {
  const ready = { source: 'amazon', sourceAccount: 'US 店', timezone: 'UTC', settlement: false, stores: undefined, inspected: true, mappingComplete: true };
  it.each([
    { why: 'everything given', over: {}, wait: undefined },
    { why: 'no source', over: { source: '' }, wait: 'source' },
    { why: 'a blank account', over: { sourceAccount: '  ' }, wait: 'account' },
    { why: 'a blank time zone', over: { timezone: ' ' }, wait: 'timezone' },
    { why: 'no file read', over: { inspected: false }, wait: 'file' },
    { why: 'a required field unmapped', over: { mappingComplete: false }, wait: 'mapping' },
    { why: 'a settlement under one of the stores', over: { settlement: true, stores: ['US 店'] }, wait: undefined },
    { why: 'a settlement under an account that is no store', over: { settlement: true, stores: ['EU 店'] }, wait: 'store' },
    { why: 'a settlement before its file is read', over: { settlement: true, sourceAccount: '', inspected: false }, wait: 'file' },
  ])('$why → $wait', ({ over, wait }) => expect(previewWait({ ...ready, ...over })).toBe(wait));
});
