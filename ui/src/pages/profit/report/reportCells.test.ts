import { describe, expect, it } from 'vitest';
import { figureText, isLoss, totalText, type FigureKey } from './reportCells';

describe('profit report cells', () => {
  it.each<{ key: FigureKey; value: unknown; cell: string; total: string; row?: Record<string, unknown> }>([
    { key: 'profit', value: undefined, cell: '—', total: '' },
    { key: 'profit', value: -12.5, cell: '(12.50)', total: '(12.50)' },
    { key: 'principal', value: null, cell: '0.00', total: '' },
    { key: 'fbafee', value: undefined, cell: '—', total: '' },
    { key: 'commission', value: '-1234.5', cell: '(1,234.50)', total: '(1,234.50)' },
    { key: 'sales', value: 12345, cell: '12,345', total: '12,345' },
    { key: 'rpt_adv_units', value: undefined, cell: '—', total: '0' },
    { key: 'refundrate', value: null, cell: '0', total: '-' },
    { key: 'refundrate', value: '12.3%', cell: '12.3%', total: '-' },
    { key: 'profitrate', value: null, cell: '—', total: '-' },
    { key: 'profitrate', value: null, cell: '0.0%', total: '-', row: { profit: '0.00' } },
    { key: 'avgprice', value: '35.5', cell: '35.50', total: '-' },
  ])('$key of $value shows "$cell" in a row and "$total" in the totals', ({ key, value, cell, total, row }) => {
    expect(figureText({ ...row, [key]: value }, key)).toBe(cell);
    expect(totalText({ [key]: value }, key)).toBe(total);
  });

  it.each([
    { value: -12.5, loss: true },
    { value: '-0.00', loss: false },
    { value: undefined, loss: false },
    { value: '3.00', loss: false },
  ])('a profit of $value is a loss: $loss', ({ value, loss }) => expect(isLoss(value)).toBe(loss));
});
