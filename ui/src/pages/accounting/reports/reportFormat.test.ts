import { describe, expect, it } from 'vitest';
import { byLineNumber, formatReportAmount, indentOf, monthLabel, monthOptions } from './reportFormat';
import { matchesTemplateSearch } from './templateLabels';
import { itemFormOf } from './itemForm';

describe('monthOptions', () => {
  it('runs from this month back twelve months, newest first, with the Chinese label in any language', () => {
    const months = monthOptions(new Date(2024, 2, 15));
    expect(months).toHaveLength(13);
    expect(months[0]).toEqual({ value: '202403', label: '2024年03月' });
    expect(months[2]).toEqual({ value: '202401', label: '2024年01月' });
    expect(months[3]).toEqual({ value: '202312', label: '2023年12月' });
    expect(months[12]).toEqual({ value: '202303', label: '2023年03月' });
    expect(monthLabel(months, '202401')).toBe('2024年01月');
    expect(monthLabel(months, '201901')).toBe('201901');
  });

  it('offers only the months that have a period, and all thirteen when none has', () => {
    const today = new Date(2024, 2, 15);
    expect(monthOptions(today, new Set(['202403', '202401', '202212'])).map((m) => m.value)).toEqual(['202403', '202401']);
    expect(monthOptions(today, new Set(['201901']))).toHaveLength(13);
  });
});

describe('formatReportAmount', () => {
  it.each([
    { value: 1234567, unit: '1', text: '1,234,567.00' },
    { value: 1234567, unit: '1000', text: '1,234.5670' },
    { value: 123456, unit: '10000', text: '12.3456' },
    { value: 0.05, unit: '10000', text: '0.0000' },
    { value: 5, unit: '10000', text: '0.0005' },
    { value: -1240, unit: '1', text: '-1,240.00' },
    { value: '-3400', unit: '1000', text: '-3.4000' },
    { value: -0.001, unit: '1', text: '0.00' },
    { value: 13960.1, unit: '1000', text: '13.9601' },
    { value: '2500.5', unit: '1', text: '2,500.50' },
    { value: null, unit: '10000', text: '0.00' },
    { value: undefined, unit: '1', text: '0.00' },
    { value: 'abc', unit: '1', text: '0.00' },
  ] as const)('shows $value in unit $unit as $text', ({ value, unit, text }) => expect(formatReportAmount(value, unit)).toBe(text));
});

describe('statement rows', () => {
  it('orders by line number with missing numbers first and keeps ties in place', () => {
    const rows = [{ id: 'a', lineNumber: 2 }, { id: 'b' }, { id: 'c', lineNumber: 1 }, { id: 'd', lineNumber: null }, { id: 'e', lineNumber: 1 }];
    expect(byLineNumber(rows).map((r) => r.id)).toEqual(['b', 'd', 'c', 'e', 'a']);
  });
  it('indents 20 px per level below the first', () => {
    expect([1, 2, 3, '4', null].map(indentOf)).toEqual([0, 20, 40, 60, 0]);
  });
});

describe('template list and item form', () => {
  it('finds a template by name ignoring case and surrounding blanks', () => {
    expect(matchesTemplateSearch('Balance Sheet', '  balance ')).toBe(true);
    expect(matchesTemplateSearch('利润表', 'balance')).toBe(false);
    expect(matchesTemplateSearch('利润表', '   ')).toBe(true);
  });
  it('fills the edit dialog from a detail with the documented defaults', () => {
    expect(itemFormOf({ itemId: 7, templateId: '9', itemCode: 'CASH', itemLevel: 2, status: 0, isLeaf: 1 }, '3')).toEqual({
      itemId: '7',
      templateId: '3',
      itemCode: 'CASH',
      itemName: '',
      parentCode: '',
      calculationRule: '',
      itemLevel: '2',
      dataType: 'DIRECT',
      formulaType: 'DIRECT',
      status: '0',
      isLeaf: true,
      isShowZero: true,
    });
    expect(itemFormOf({ itemId: '8', templateId: '9', isShowZero: false }, '').templateId).toBe('9');
    expect(itemFormOf({ itemId: '8', isShowZero: false }, '3').isShowZero).toBe(false);
  });
});
