import { describe, expect, it } from 'vitest';
import { accountBody, accountFormOf, accountProblem, newAccountForm, newRecordForm, recordBody, recordProblem } from './platformForms';

const accounts = [
  { id: '7', platform: 'worldfirst', accountName: 'WorldFirst 美元账户', currency: 'USD' },
  { id: '9', platform: 'payoneer', accountName: 'Payoneer 欧元', currency: 'EUR' },
];

describe('account dialog', () => {
  it.each([
    { balance: '', sent: 0 },
    { balance: '  ', sent: 0 },
    { balance: '1250.4', sent: 1250.4 },
    { balance: '-3', sent: -3 },
  ])('sends the balance "$balance" as $sent', ({ balance, sent }) => {
    const form = { ...newAccountForm(), accountName: 'x', balance };
    expect(accountProblem(form)).toBeNull();
    expect(accountBody(form).balance).toBe(sent);
  });

  it.each(['abc', '1e2', '0x10', '1.005'])('refuses the balance "%s" instead of sending another figure', (balance) => {
    expect(accountProblem({ ...newAccountForm(), accountName: 'x', balance })).toBe('balance');
  });

  it('a new account starts as worldfirst in USD, active, with balance 0, and leaves empty fields out', () => {
    expect(accountBody({ ...newAccountForm(), accountName: '  连连美元  ' })).toEqual({
      platform: 'worldfirst',
      accountName: '连连美元',
      currency: 'USD',
      balance: 0,
      status: 'active',
    });
  });

  it('an edited inactive account is sent with its id and stays inactive', () => {
    const form = accountFormOf({ id: '4', platform: 'pingpong', accountName: 'PP', accountNo: 'PP-1', currency: 'USD', balance: '12.50', status: 'inactive', remark: '' });
    expect(accountBody({ ...form, accountName: 'PP 新名' }, '4')).toEqual({
      id: '4',
      platform: 'pingpong',
      accountName: 'PP 新名',
      accountNo: 'PP-1',
      currency: 'USD',
      balance: 12.5,
      status: 'inactive',
    });
  });

  it('refuses a name that is blank after trimming', () => {
    expect(accountProblem({ ...newAccountForm(), accountName: '   ' })).toBe('accountName');
    expect(accountProblem({ ...newAccountForm(), accountName: 'a' })).toBeNull();
  });
});

describe('record dialog', () => {
  it('starts on the first account, unmatched, posted today on the local calendar', () => {
    expect(newRecordForm(accounts, '2026-12-13')).toMatchObject({ accountId: '7', postedAt: '2026-12-13', reconcileStatus: 'unmatched', amount: '' });
    expect(newRecordForm([]).accountId).toBe('');
  });

  it('refuses a missing account, or one no longer offered', () => {
    expect(recordProblem(newRecordForm([]), [])).toBe('accountId');
    expect(recordProblem({ ...newRecordForm(accounts), accountId: '5' }, accounts)).toBe('accountId');
    expect(recordProblem(newRecordForm(accounts), accounts)).toBeNull();
  });

  it('sends an empty amount as 0 in the account currency and leaves empty fields out', () => {
    expect(recordBody({ ...newRecordForm(accounts, '2026-12-13'), accountId: '9' }, accounts)).toEqual({
      accountId: '9',
      amount: 0,
      currency: 'EUR',
      postedAt: '2026-12-13',
      reconcileStatus: 'unmatched',
    });
    expect(recordBody({ ...newRecordForm(accounts, '2026-12-13'), amount: '320.1', recordNo: ' R1 ', remark: '回款' }, accounts)).toMatchObject({
      amount: 320.1,
      recordNo: 'R1',
      remark: '回款',
      currency: 'USD',
    });
  });

  it.each([
    { amount: '', problem: null, sent: 0 },
    { amount: '0.1', problem: null, sent: 0.1 },
    { amount: '1e2', problem: 'amount', sent: 0 },
    { amount: 'x', problem: 'amount', sent: 0 },
  ])('checks the amount "$amount": $problem', ({ amount, problem, sent }) => {
    const form = { ...newRecordForm(accounts), amount };
    expect(recordProblem(form, accounts)).toBe(problem);
    if (!problem) expect(recordBody(form, accounts).amount).toBe(sent);
  });
});
