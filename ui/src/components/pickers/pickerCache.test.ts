import { afterEach, describe, expect, it, vi } from 'vitest';
import { clearTokens, storeTokens } from '@/core/auth/tokenStore';
import { fakeTokens } from '@/core/testing/fakeTokens';
import { clearPickerCache, loadPickerList, pickerAddress, pickerListOf } from './pickerCache';

afterEach(() => {
  clearPickerCache();
  clearTokens();
});

const signInAs = (sub: string, orgId: string) => storeTokens(fakeTokens({ sub, orgId }), undefined, false);

describe('picker cache', () => {
  it('shares one request between pickers with the same address', async () => {
    signInAs('u1', 'org1');
    const load = vi.fn().mockResolvedValue({ rows: [{ id: '1' }] });
    const [a, b] = await Promise.all([loadPickerList('x/list', load), loadPickerList('x/list', load)]);
    expect(load).toHaveBeenCalledTimes(1);
    expect(a).toBe(b);
    await loadPickerList('x/list?typeId=2', load);
    expect(load).toHaveBeenCalledTimes(2);
  });

  it.each([
    { change: 'another user', next: () => signInAs('u2', 'org1') },
    { change: 'another organisation', next: () => signInAs('u1', 'org2') },
    { change: 'sign-out', next: () => clearTokens() },
  ])('does not serve one identity’s list after $change', async ({ next }) => {
    signInAs('u1', 'org1');
    await loadPickerList('x/list', () => Promise.resolve(['org1 account']));
    next();
    const load = vi.fn().mockResolvedValue(['fresh']);
    expect(await loadPickerList('x/list', load)).toEqual(['fresh']);
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('keeps a list that was still loading at the switch away from the next identity', async () => {
    signInAs('u1', 'org1');
    let finish: (value: unknown) => void = () => {};
    const slow = loadPickerList('x/list', () => new Promise((resolve) => (finish = resolve)));
    signInAs('u2', 'org2');
    finish(['org1 account']);
    await slow;
    expect(await loadPickerList('x/list', () => Promise.resolve(['org2 account']))).toEqual(['org2 account']);
  });

  it('forgets a failed request so the next opening tries again', async () => {
    signInAs('u1', 'org1');
    await expect(loadPickerList('x/list', () => Promise.reject(new Error('down')))).rejects.toThrow('down');
    expect(await loadPickerList('x/list', () => Promise.resolve(['back']))).toEqual(['back']);
  });
});

describe('picker answers and addresses', () => {
  it.each([
    { answer: [{ id: 1 }], list: [{ id: 1 }] },
    { answer: { rows: 'no', data: [{ id: 2 }], items: [{ id: 3 }] }, list: [{ id: 2 }] },
    { answer: { items: [{ id: 3 }] }, list: [{ id: 3 }] },
    { answer: { total: 3 }, list: [] },
    { answer: null, list: [] },
  ])('$answer → $list', ({ answer, list }) => expect(pickerListOf(answer)).toEqual(list));

  it('leaves out query entries without a value', () => {
    expect(pickerAddress('supply/warehouse/getlist', { warehouseType: 'self', q: '', x: null })).toBe('supply/warehouse/getlist?warehouseType=self');
  });
});
