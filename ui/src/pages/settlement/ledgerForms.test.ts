import { describe, expect, it } from 'vitest';
import type { AdInvoice, ChannelOrder } from './ledgerApi';
import { invoiceBody, invoiceFormOf, invoiceProblem, newInvoiceForm } from './adInvoice/adInvoiceForm';
import { newOrderForm, orderBody, orderFormOf, orderProblem } from './channelOrders/channelOrderForm';
import { todayIso } from '@/components/dateField/dateText';
import { sentAmount } from './ledgerForms';

describe('the ledgers’ shared form rules', () => {
  it.each([
    // 20:00 UTC on 12 December is the 13th in Shanghai and still the 12th in New York.
    { zone: 'Asia/Shanghai', today: '2026-12-13', at: Date.UTC(2026, 11, 12, 20) },
    { zone: 'America/New_York', today: '2026-12-12', at: Date.UTC(2026, 11, 12, 20) },
    // 02:00 UTC on the 13th is still the 12th in Los Angeles.
    { zone: 'America/Los_Angeles', today: '2026-12-12', at: Date.UTC(2026, 11, 13, 2) },
  ])('a new record starts on today of the local calendar in $zone', ({ zone, today, at }) => {
    const saved = process.env.TZ;
    process.env.TZ = zone;
    try {
      expect(todayIso(new Date(at))).toBe(today);
      expect(newInvoiceForm().issueDate).toBe(todayIso());
      expect(newOrderForm().orderDate).toBe(todayIso());
    } finally {
      process.env.TZ = saved;
    }
  });

  it.each([
    { typed: '', sent: 0 },
    { typed: '  ', sent: 0 },
    { typed: '0', sent: 0 },
    { typed: '12.5', sent: 12.5 },
    { typed: '-1', sent: undefined },
    { typed: 'abc', sent: undefined },
    { typed: 'Infinity', sent: undefined },
    { typed: '1e3', sent: undefined },
    { typed: '0.015', sent: undefined },
  ])('the amount "$typed" is sent as $sent (undefined: refused)', ({ typed, sent }) => {
    expect(sentAmount(typed)).toBe(sent);
  });

  it('names the first amount of a channel order that is refused', () => {
    const form = { ...newOrderForm('2026-12-13'), orderNo: 'SO-1', amount: '10' };
    expect(orderProblem({ ...form, feeAmount: '1e3' })).toBe('feeAmount');
    expect(orderProblem({ ...form, netAmount: '0x10' })).toBe('netAmount');
    expect(orderProblem({ ...form, netAmount: 'x' })).toBe('netAmount');
    expect(orderProblem(form)).toBeNull();
  });
});

describe('the ad-invoice dialog', () => {
  it('checks the number before the amount and sends only what is filled in', () => {
    const form = newInvoiceForm('2026-12-13');
    expect(invoiceProblem({ ...form, amount: '-1' })).toBe('invoiceNumber');
    expect(invoiceProblem({ ...form, invoiceNumber: ' A-1 ', amount: '-1' })).toBe('amount');
    expect(invoiceProblem({ ...form, invoiceNumber: ' A-1 ' })).toBeNull();
    expect(invoiceBody({ ...form, invoiceNumber: ' A-1 ' })).toEqual({ invoiceNumber: 'A-1', issueDate: '2026-12-13', amount: 0, currency: 'USD', status: 'pending' });
  });

  it('edits a copy of the row with its dates cut to the day, and sends its id', () => {
    const row: AdInvoice = {
      id: '7',
      invoiceNumber: 'A-7',
      marketplaceName: 'Amazon.de',
      billingPeriodStart: '2026-02-01T00:00:00Z',
      billingPeriodEnd: '2026-02-28 00:00:00',
      issueDate: '2026-03-01',
      dueDate: null,
      amount: '12.30',
      currency: 'EUR',
      status: 'paid',
      notes: null,
    };
    expect(invoiceBody(invoiceFormOf(row), row.id)).toEqual({
      id: '7',
      invoiceNumber: 'A-7',
      marketplaceName: 'Amazon.de',
      billingPeriodStart: '2026-02-01',
      billingPeriodEnd: '2026-02-28',
      issueDate: '2026-03-01',
      amount: 12.3,
      currency: 'EUR',
      status: 'paid',
    });
  });
});

describe('the channel-order dialog', () => {
  it('a new order is a pending Shopify order in dollars; empty fee and net are sent as 0', () => {
    const form = { ...newOrderForm('2026-12-13'), orderNo: ' SH-1 ', amount: '10', feeAmount: '', netAmount: '' };
    expect(orderProblem(form)).toBeNull();
    expect(orderBody(form)).toEqual({
      channel: 'shopify',
      orderNo: 'SH-1',
      orderDate: '2026-12-13',
      amount: 10,
      currency: 'USD',
      feeAmount: 0,
      netAmount: 0,
      status: 'pending',
      settleStatus: 'unsettled',
    });
    expect(orderProblem({ ...form, orderNo: '' })).toBe('orderNo');
    expect(orderProblem({ ...form, amount: '-0.01' })).toBe('amount');
  });

  it('an edited order keeps its currency and status, which the dialog does not show', () => {
    const row: ChannelOrder = { id: '3', channel: 'ebay', orderNo: 'EB-3', orderDate: '2026-03-04T10:00:00', amount: '20.00', currency: 'EUR', feeAmount: null, netAmount: '18.00', status: 'shipped', settleStatus: 'partial' };
    expect(orderBody(orderFormOf(row), row.id)).toMatchObject({ id: '3', orderDate: '2026-03-04', currency: 'EUR', status: 'shipped', feeAmount: 0, netAmount: 18, settleStatus: 'partial' });
  });
});
