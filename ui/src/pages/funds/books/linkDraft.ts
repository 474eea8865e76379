import type { AccountLink, LinkChange, MoneySubject } from './fundBooksApi';

/** An account's key on the page: a fund and a platform account may share an id. */
export const linkKey = (account: Pick<AccountLink, 'kind' | 'id'>) => `${account.kind}:${account.id}`;

/** What the user has chosen so far, by account key; '' unlinks. Accounts not in it keep their link. */
export type LinkDraft = Record<string, string>;

export const chosenSubject = (account: AccountLink, draft: LinkDraft) => draft[linkKey(account)] ?? account.subject?.id ?? '';

/** Only a subject kept in the account's currency can hold its money. */
export const subjectsFor = (account: AccountLink, subjects: MoneySubject[]) => subjects.filter((s) => s.currency === account.currency);

/** Every unlinked account's proposal taken, without handing one subject to two accounts. */
export function acceptProposals(accounts: AccountLink[], draft: LinkDraft): LinkDraft {
  const next = { ...draft };
  const held = new Set(accounts.map((a) => chosenSubject(a, next)).filter(Boolean));
  for (const account of accounts) {
    // An explicit choice, an unlink included, is the user's and stays.
    if (linkKey(account) in next || account.subject || !account.proposed || held.has(account.proposed.id)) continue;
    next[linkKey(account)] = account.proposed.id;
    held.add(account.proposed.id);
  }
  return next;
}

/** The changes to send: only accounts whose choice differs from what is stored. */
export function linkChanges(accounts: AccountLink[], draft: LinkDraft): LinkChange[] {
  return accounts
    .filter((a) => linkKey(a) in draft && draft[linkKey(a)] !== (a.subject?.id ?? ''))
    .map((a) => ({ kind: a.kind, id: a.id, subjectId: draft[linkKey(a)] || null }));
}
