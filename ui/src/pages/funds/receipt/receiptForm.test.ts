import { describe, expect, it } from 'vitest';
import { formFromReceipt, newReceiptForm, receiptBody } from './receiptForm';

describe('receiptBody', () => {
  it('sends only amount, currency and source for a new receipt without the optional fields', () => {
    expect(receiptBody({ ...newReceiptForm(), amount: '12' }, 12)).toEqual({ amount: 12, currency: 'CNY', source: 'other' });
  });

  it('sends the id when editing and the fields that are filled', () => {
    const form = { ...newReceiptForm(), accountId: '7', currency: 'USD', receiptDate: '2026-03-05', remark: ' 回款 ', shopId: '' };
    expect(receiptBody(form, 100, '42')).toEqual({ id: '42', accountId: '7', amount: 100, currency: 'USD', source: 'other', receiptDate: '2026-03-05', remark: '回款' });
  });
});

describe('formFromReceipt', () => {
  it('fills absent values with the initial ones', () => {
    expect(formFromReceipt({ id: '1', amount: '0.00', currency: null, source: null, receiptDate: null })).toEqual({
      ...newReceiptForm(),
      amount: '0.00',
    });
  });

  it('keeps the day of a date-time and the row values', () => {
    const form = formFromReceipt({ id: '1', accountId: '3', amount: 1250, currency: 'MXN', receiptDate: '2026-03-05 12:00:00', source: 'multi-channel' });
    expect(form).toMatchObject({ accountId: '3', amount: '1250', currency: 'MXN', receiptDate: '2026-03-05', source: 'multi-channel' });
  });
});
