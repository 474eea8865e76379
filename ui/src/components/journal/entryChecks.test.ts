import { describe, expect, it } from 'vitest';
import { entryProblem, newEntryForm, type EntryForm } from './entryChecks';

const form = (change: Partial<EntryForm>): EntryForm => ({ ftype: 'out', projectid: '3', amount: '12.50', remark: '', ...change });

describe('entry checks', () => {
  it.each([
    { name: 'a complete entry', change: {}, account: '9', problem: null },
    { name: 'zero', change: { amount: '0' }, account: '9', problem: null },
    { name: 'zero with a minus sign', change: { amount: '-0' }, account: '9', problem: null },
    { name: 'zero with a minus sign and decimals', change: { amount: '-0.00' }, account: '9', problem: null },
    { name: 'no project before anything else', change: { projectid: '', amount: '' }, account: null, problem: 'selectFeeType' },
    { name: 'nothing typed', change: { amount: '  ' }, account: '9', problem: 'amountRequired' },
    { name: 'below zero', change: { amount: '-1' }, account: '9', problem: 'amountPositive' },
    { name: 'a cent below zero', change: { amount: '-0.01' }, account: '9', problem: 'amountPositive' },
    { name: 'not a number', change: { amount: 'abc' }, account: '9', problem: 'amountPositive' },
    { name: 'no account last', change: {}, account: '', problem: 'selectAccount' },
  ])('$name → $problem', ({ change, account, problem }) => {
    expect(entryProblem(form(change), account)).toBe(problem);
  });

  it.each([
    { name: 'no account needed', change: {}, problem: null },
    { name: 'still no project first', change: { projectid: '' }, problem: 'selectFeeType' },
    { name: 'still no negative amount', change: { amount: '-5' }, problem: 'amountPositive' },
  ])('without an account choice: $name → $problem', ({ change, problem }) => {
    expect(entryProblem(form(change), null, { needsAccount: false })).toBe(problem);
  });

  it('starts as income on the first project, or on none when there are no projects', () => {
    expect(newEntryForm([{ id: '5' }, { id: '6' }])).toEqual({ ftype: 'in', projectid: '5', amount: '', remark: '' });
    expect(newEntryForm([]).projectid).toBe('');
  });
});
