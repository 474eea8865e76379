import { describe, expect, it } from 'vitest';
import { bodyOf, exportFileName, flagIsTrue, missingField, newForm, readDetail, readPage, versionNoOf } from './codeRecords';
import { ruleTable } from './codeTables';

describe('readPage', () => {
  it.each([
    { name: 'a bare array', answer: [{ id: 1 }, { id: 2 }], ids: ['1', '2'], total: 2 },
    { name: 'rows with a total', answer: { rows: [{ id: 'a' }], total: 31 }, ids: ['a'], total: 31 },
    { name: 'rows without a numeric total', answer: { rows: [{ id: 'a' }], total: '31' }, ids: ['a'], total: 1 },
    { name: 'data holding rows and total', answer: { data: { rows: [{ id: 7 }], total: 12 } }, ids: ['7'], total: 12 },
    { name: 'a list member', answer: { list: [{ id: 3 }] }, ids: ['3'], total: 1 },
    { name: 'a result member', answer: { result: [{ id: 4 }, { id: 5 }] }, ids: ['4', '5'], total: 2 },
    { name: 'anything else', answer: { message: 'x' }, ids: [], total: 0 },
    { name: 'null', answer: null, ids: [], total: 0 },
  ])('$name', ({ answer, ids, total }) => {
    const page = readPage(answer);
    expect(page.rows.map((r) => r.id)).toEqual(ids);
    expect(page.total).toBe(total);
  });

  it('reads a detail from its data member, else the answer', () => {
    expect(readDetail({ data: { id: '1', a: 'x' } })).toEqual({ id: '1', a: 'x' });
    expect(readDetail({ id: '2' })).toEqual({ id: '2' });
    expect(readDetail('text')).toBeUndefined();
  });
});

describe('the record form', () => {
  it('sends an untouched new rule with its defaults as text and empty fields as null', () => {
    const form = { ...newForm(ruleTable), ruleCode: 'R', ruleName: 'N', ruleType: 'VOUCHER', ruleStructure: 'SEQ' };
    const body = bodyOf(form);
    expect(body).toMatchObject({ status: '1', resetFrequency: 'NEVER', autoIncrement: '1', currentValue: '0', prefix: null });
  });

  it('names the first required field left empty, in form order', () => {
    expect(missingField(ruleTable, { ...newForm(ruleTable), ruleCode: 'R', ruleStructure: '' })?.key).toBe('ruleName');
    expect(missingField(ruleTable, { ...newForm(ruleTable), ruleCode: ' ' })?.key).toBe('ruleCode');
  });

  it.each([
    { prefix: 'code_rule', endpoint: 'finance/code/rule', name: 'code_rule_42.xlsx' },
    { prefix: '', endpoint: 'finance/code/rule-param', name: 'rule-param_42.xlsx' },
    { prefix: '', endpoint: '', name: 'export_42.xlsx' },
  ])('export file $name', ({ prefix, endpoint, name }) => {
    expect(exportFileName(prefix, endpoint, 42)).toBe(name);
  });

  it.each([
    ['TRUE', true], ['true', true], ['1', true], [2, true], [true, true],
    ['0', false], ['false', false], [undefined, false], [0, false], ['yes', false],
  ])('flag %s reads %s', (value, expected) => {
    expect(flagIsTrue(value)).toBe(expected);
  });

  it('names a version by its number, else its id', () => {
    expect(versionNoOf({ id: '9', version: '3' })).toBe('3');
    expect(versionNoOf({ id: '9', version: '' })).toBe('9');
    expect(versionNoOf({ id: '9' })).toBe('9');
  });
});
