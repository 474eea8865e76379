import { describe, expect, it } from 'vitest';
import type { AccountLink } from './fundBooksApi';
import { acceptProposals, linkChanges } from './linkDraft';

const cmb = { id: '3', code: '100202', name: '招商银行一般户' };
const icbc = { id: '2', code: '100201', name: '工商银行基本户' };
const account = (id: string, fields: Partial<AccountLink>): AccountLink => ({
  kind: 'fund', id, name: `账户${id}`, accountNo: '', currency: 'CNY', subject: null, proposed: null, ...fields,
});

describe('link draft', () => {
  it('takes proposals for unlinked accounts only, never one subject twice', () => {
    const accounts = [
      account('1', { subject: icbc }),
      account('2', { proposed: cmb }),
      account('3', { proposed: cmb }),     // already taken by account 2's proposal
      account('4', { proposed: icbc }),    // held by account 1
      account('5', { kind: 'platform', proposed: { id: '9', code: '101201', name: 'PingPong' } }),
    ];
    expect(acceptProposals(accounts, {})).toEqual({ 'fund:2': '3', 'platform:5': '9' });
    // A choice the user made stands, and frees nothing it did not choose.
    expect(acceptProposals(accounts, { 'fund:2': '' })).toEqual({ 'fund:2': '', 'fund:3': '3', 'platform:5': '9' });
  });

  it('sends only choices that differ from what is stored, an empty choice as an unlink', () => {
    const accounts = [account('1', { subject: icbc }), account('2', {}), account('3', { subject: cmb })];
    expect(linkChanges(accounts, { 'fund:1': '2', 'fund:2': '3', 'fund:3': '' })).toEqual([
      { kind: 'fund', id: '2', subjectId: '3' },
      { kind: 'fund', id: '3', subjectId: null },
    ]);
  });
});
