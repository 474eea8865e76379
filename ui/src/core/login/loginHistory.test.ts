import { beforeEach, describe, expect, it } from 'vitest';
import { base64ToBytes } from './base64';
import { DEVICE_KEY_STORAGE_KEY } from './deviceKey';
import {
  LOGIN_HISTORY_STORAGE_KEY,
  clearLoginHistory,
  readLoginHistory,
  recordLogin,
  recordedUsername,
  removeCompanyFromHistory,
} from './loginHistory';
import { deleteSavedPassword, loadSavedPassword, savePassword } from './savedPasswords';

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

const companies = () => readLoginHistory().records.map((record) => record.company);

describe('login history', () => {
  it('keeps the ten most recent companies, latest first', () => {
    for (let n = 1; n <= 11; n++) recordLogin(`公司${n}`, `user${n}`);
    expect(companies()).toEqual(['公司11', '公司10', '公司9', '公司8', '公司7', '公司6', '公司5', '公司4', '公司3', '公司2']);
  });

  it('moves a company signed in again to the front, once, with its latest user name', () => {
    recordLogin('甲', 'a');
    recordLogin('乙', 'b');
    recordLogin('甲', 'a2');
    expect(readLoginHistory().records).toEqual([
      { company: '甲', username: 'a2' },
      { company: '乙', username: 'b' },
    ]);
    expect(recordedUsername(readLoginHistory(), '甲')).toBe('a2');
  });

  it.each([
    { stored: 'not json' },
    { stored: 'null' },
    { stored: '{"records":"x","savedPasswords":[1]}' },
    { stored: '{"records":[{"company":1},{"company":"甲","username":"a"}]}' },
  ])('reads $stored without failing, keeping only well-formed records', ({ stored }) => {
    localStorage.setItem(LOGIN_HISTORY_STORAGE_KEY, stored);
    const history = readLoginHistory();
    expect(history.records.every((record) => typeof record.company === 'string' && typeof record.username === 'string')).toBe(true);
    expect(history.savedPasswords).toEqual({});
  });

  it('removing a company drops its record and the passwords of all its users, nobody else’s', async () => {
    const saved: [string, string][] = [
      ['A', 'u1'],
      ['A', 'u2'],
      ['A::B', 'u1'], // a different company whose name merely starts with "A::"
      ['AB', 'u1'],
    ];
    for (const [company, username] of saved) {
      recordLogin(company, username);
      await savePassword(company, username, `${company}/${username}`);
    }
    removeCompanyFromHistory('A');

    expect(companies()).toEqual(['AB', 'A::B']);
    expect(await loadSavedPassword('A', 'u1')).toBeNull();
    expect(await loadSavedPassword('A', 'u2')).toBeNull();
    expect(await loadSavedPassword('A::B', 'u1')).toBe('A::B/u1');
    expect(await loadSavedPassword('AB', 'u1')).toBe('AB/u1');
  });

  it('clearing forgets the history and the device key', async () => {
    recordLogin('甲', 'a');
    await savePassword('甲', 'a', 'secret');
    clearLoginHistory();
    expect(localStorage.getItem(LOGIN_HISTORY_STORAGE_KEY)).toBeNull();
    expect(sessionStorage.getItem(DEVICE_KEY_STORAGE_KEY)).toBeNull();
  });
});

describe('saved passwords', () => {
  it('round-trips through AES-GCM, stored as Base64 of IV and ciphertext, never in the clear', async () => {
    await savePassword('演示公司', 'admin', 'pa55:word 密码');
    const stored = localStorage.getItem(LOGIN_HISTORY_STORAGE_KEY)!;
    expect(stored).not.toContain('pa55');
    const sealed = JSON.parse(stored).savedPasswords['演示公司::admin'];
    // 12-byte IV + one byte per UTF-8 byte of the password + the 16-byte tag
    expect(base64ToBytes(sealed)).toHaveLength(12 + new TextEncoder().encode('pa55:word 密码').length + 16);
    expect(base64ToBytes(sessionStorage.getItem(DEVICE_KEY_STORAGE_KEY)!)).toHaveLength(32);
    expect(await loadSavedPassword('演示公司', 'admin')).toBe('pa55:word 密码');
    expect(await loadSavedPassword('演示公司', 'other')).toBeNull();
  });

  it('treats a password saved under an earlier session’s key as not saved, and saves it again', async () => {
    await savePassword('甲', 'a', 'old');
    sessionStorage.clear(); // a restart: the session's key is gone, the ciphertext stays
    expect(await loadSavedPassword('甲', 'a')).toBeNull();
    expect(sessionStorage.getItem(DEVICE_KEY_STORAGE_KEY)).toBeNull(); // loading never makes a key

    await savePassword('乙', 'b', 'other'); // a new key for this session
    expect(await loadSavedPassword('甲', 'a')).toBeNull();

    await savePassword('甲', 'a', 'new');
    expect(await loadSavedPassword('甲', 'a')).toBe('new');
  });

  it.each([
    { name: 'a tampered ciphertext', damage: (sealed: string) => sealed.slice(0, -4) + 'AAAA' },
    { name: 'text that is not Base64', damage: () => '###' },
    { name: 'a value shorter than the IV', damage: () => 'AAAA' },
  ])('reads $name as no saved password', async ({ damage }) => {
    await savePassword('甲', 'a', 'secret');
    const history = JSON.parse(localStorage.getItem(LOGIN_HISTORY_STORAGE_KEY)!);
    history.savedPasswords['甲::a'] = damage(history.savedPasswords['甲::a']);
    localStorage.setItem(LOGIN_HISTORY_STORAGE_KEY, JSON.stringify(history));
    expect(await loadSavedPassword('甲', 'a')).toBeNull();
  });

  it('replaces an unusable stored key with a fresh one when saving', async () => {
    sessionStorage.setItem(DEVICE_KEY_STORAGE_KEY, 'c2hvcnQ=');
    await savePassword('甲', 'a', 'secret');
    expect(base64ToBytes(sessionStorage.getItem(DEVICE_KEY_STORAGE_KEY)!)).toHaveLength(32);
    expect(await loadSavedPassword('甲', 'a')).toBe('secret');
  });

  it('deletes one user’s password only', async () => {
    await savePassword('甲', 'a', '1');
    await savePassword('甲', 'b', '2');
    deleteSavedPassword('甲', 'a');
    expect(await loadSavedPassword('甲', 'a')).toBeNull();
    expect(await loadSavedPassword('甲', 'b')).toBe('2');
  });
});
