import { describe, expect, it } from 'vitest';
import { accountBody, accountFormOf, accountProblem, localToday, newAccountForm, newRecordForm, recordBody, recordProblem, typedNumber } from './platformForms';

const accounts = [
  { id: '7', platform: 'worldfirst', accountName: 'WorldFirst 美元账户', currency: 'USD' },
  { id: '9', platform: 'payoneer', accountName: 'Payoneer 欧元', currency: 'EUR' },
];

describe('account dialog', () => {
  it.each([
    { balance: '', sent: 0 },
    { balance: 'abc', sent: 0 },
    { balance: '  ', sent: 0 },
    { balance: '1250.4', sent: 1250.4 },
    { balance: '-3', sent: -3 },
  ])('sends the balance "$balance" as $sent', ({ balance, sent }) => {
    expect(accountBody({ ...newAccountForm(), accountName: 'x', balance }).balance).toBe(sent);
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

  it.each([
    // 20:00 UTC on 12 December is the 13th in Shanghai and still the 12th in New York.
    { zone: 'Asia/Shanghai', today: '2026-12-13' },
    { zone: 'America/New_York', today: '2026-12-12' },
    // 02:00 UTC on the 13th is still the 12th in Los Angeles.
    { zone: 'America/Los_Angeles', today: '2026-12-12', at: Date.UTC(2026, 11, 13, 2) },
  ])('takes today from the local calendar in $zone', ({ zone, today, at = Date.UTC(2026, 11, 12, 20) }) => {
    const saved = process.env.TZ;
    process.env.TZ = zone;
    try {
      expect(localToday(new Date(at))).toBe(today);
    } finally {
      process.env.TZ = saved;
    }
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

  it.each([{ text: '', n: 0 }, { text: '1e2', n: 100 }, { text: 'x', n: 0 }, { text: '0.1', n: 0.1 }])('reads "$text" as $n', ({ text, n }) => {
    expect(typedNumber(text)).toBe(n);
  });
});
