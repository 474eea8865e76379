import { describe, expect, it } from 'vitest';
import { draftBody, draftOf, draftProblem, emptyDraft, emptyLine, type RequestDraft } from './requestForm';

const draft = (change: Partial<RequestDraft>): RequestDraft => ({ ...emptyDraft('5'), supplierName: '恒达灯饰', ...change });

describe('payment request form', () => {
  it.each([
    { name: 'no supplier', change: { supplierName: ' ' }, problem: 'paymentRequest.form.supplierRequired' },
    { name: 'only blank lines', change: { lines: [emptyLine(), emptyLine()] }, problem: 'paymentRequest.form.lineRequired' },
    { name: 'an amount in exponent form', change: { lines: [{ ...emptyLine(), amount: '1e3' }] }, problem: 'paymentRequest.form.amountInvalid' },
    { name: 'a third decimal', change: { lines: [{ ...emptyLine(), amount: '1.005' }] }, problem: 'paymentRequest.form.amountInvalid' },
    { name: 'a zero amount', change: { lines: [{ ...emptyLine(), amount: '0' }] }, problem: 'paymentRequest.form.amountInvalid' },
    { name: 'a fractional quantity', change: { lines: [{ ...emptyLine(), amount: '5', quantity: '1.5' }] }, problem: 'paymentRequest.form.quantityInvalid' },
    { name: 'a good line beside a blank one', change: { lines: [{ ...emptyLine(), sku: 'A', amount: '5.50', quantity: '2' }, emptyLine()] }, problem: null },
  ])('$name', ({ change, problem }) => {
    expect(draftProblem(draft(change))).toBe(problem);
  });

  it('sends the lines with something in them, numbers as numbers and empty values left out', () => {
    const body = draftBody(draft({ lines: [{ sku: ' TH-MUG-12 ', quantity: '10', amount: '560.00', projectid: '' }, emptyLine(), { ...emptyLine(), amount: '3', projectid: '7' }] }));
    expect(body).toEqual({
      supplierName: '恒达灯饰',
      paymethod: '5',
      lines: [{ sku: 'TH-MUG-12', quantity: 10, amount: '560.00' }, { amount: '3', projectid: '7' }],
    });
  });

  it('reads a request the service sent back into a draft that saves under its id', () => {
    const back = draftOf(
      { form: { id: '9', supplierName: '恒达灯饰', mname: '台灯', estimatedPayDate: '2026-12-20' }, paylist: [{ id: 'l', sku: 'A', quantity: 2, payprice: '10.00', projectId: null }] },
      '5',
    );
    expect(draftBody(back)).toEqual({ id: '9', supplierName: '恒达灯饰', paymethod: '5', mname: '台灯', estimatedPayDate: '2026-12-20', lines: [{ sku: 'A', quantity: 2, amount: '10.00' }] });
  });
});
