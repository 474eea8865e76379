import { describe, expect, it } from 'vitest';
import { paymentTotal, readRecords, rowsBody, type RowQuery } from './alibabaApi';

describe('readRecords', () => {
  it.each([
    ['records with total', { records: [{ a: 1 }], total: 9 }, 1, 9],
    ['records without total', { records: [{ a: 1 }, { a: 2 }] }, 2, 2],
    ['rows', { rows: [{ a: 1 }], total: 4 }, 1, 4],
    ['data array', { data: [{ a: 1 }, { a: 2 }, { a: 3 }] }, 3, 3],
    ['data holding records', { data: { records: [{ a: 1 }], total: 30 } }, 1, 30],
    ['records before rows', { records: [], rows: [{ a: 1 }], total: 0 }, 0, 0],
    ['nothing usable', { data: 'x' }, 0, 0],
    ['no answer', null, 0, 0],
  ])('%s', (_, answer, rows, total) => {
    const got = readRecords(answer);
    expect(got.rows).toHaveLength(rows);
    expect(got.total).toBe(total);
  });
});

describe('paymentTotal', () => {
  it.each([
    ['the answer wins', { rows: [{ totalpayprice: 5 }], total: 1, totalpayprice: '12.00' }, '12.00'],
    ['else the first row', { rows: [{ totalpayprice: 5 }], total: 1 }, 5],
    ['else 0', { rows: [{}], total: 1 }, 0],
    ['no rows is 0 whatever the answer says', { rows: [], total: 0, totalpayprice: '12.00' }, 0],
  ])('%s', (_, records, expected) => expect(paymentTotal(records)).toBe(expected));
});

describe('rowsBody', () => {
  const base: RowQuery = { tab: 'order', settlementid: 7, search: '', check: false, page: 2, orderId: '' };
  it.each<[string, Partial<RowQuery>, Record<string, unknown>]>([
    ['plain', {}, { settlementid: 7, currentpage: 2, pagesize: 20 }],
    ['search and check on another tab', { tab: 'pay', search: 'x', check: true }, { settlementid: 7, currentpage: 2, pagesize: 20, search: 'x', ischeck: 1 }],
    ['payment details by order id before the search text', { tab: 'record', search: 'SKU1', orderId: '123' }, { settlementid: 7, currentpage: 2, pagesize: 20, search: '123', searchtype: 'orderid' }],
    ['payment details by SKU', { tab: 'record', search: 'SKU1' }, { settlementid: 7, currentpage: 2, pagesize: 20, search: 'SKU1', searchtype: 'sku' }],
    ['payment details unfiltered', { tab: 'record' }, { settlementid: 7, currentpage: 2, pagesize: 20, searchtype: 'sku' }],
  ])('%s', (_, change, expected) => expect(rowsBody({ ...base, ...change })).toEqual(expected));
});
