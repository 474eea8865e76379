export interface Profile {
  displayName?: string | null;
  email?: string | null;
  avatarUrl?: string | null;
}

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** The profile's name, else the sign-in name, else the mailbox name (profile first), else 用户. */
export function displayNameOf(profile: Profile | null, claims: Record<string, unknown> | null): string {
  const fromMail = (mail: string) => (mail.includes('@') ? mail.slice(0, mail.indexOf('@')) : mail).trim();
  return (
    text(profile?.displayName) ||
    text(claims?.username) ||
    fromMail(text(profile?.email)) ||
    fromMail(text(claims?.email)) ||
    '用户'
  );
}

/** The first character, whole even when it lies outside the basic plane. */
export const initialOf = (name: string): string => (Array.from(name)[0] ?? '').toUpperCase();
