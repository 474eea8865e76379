export interface AccountRow {
  key: 'name' | 'username' | 'email' | 'organization' | 'orgId' | 'userId';
  value: string | null;
}

const text = (value: unknown): string | null => (typeof value === 'string' && value.trim() ? value : typeof value === 'number' ? String(value) : null);

/** The organisation's name from the claims' list, else its id: a token may name an organisation it does not list. */
export function organizationName(claims: Record<string, unknown>, orgId: string | null): string | null {
  const entries = Array.isArray(claims.organization_data) ? (claims.organization_data as Array<Record<string, unknown>>) : [];
  const entry = entries.find((org) => org && String(org.id) === orgId);
  return text(entry?.name) ?? orgId;
}

export function accountRows(claims: Record<string, unknown>, orgId: string | null): AccountRow[] {
  return [
    { key: 'name', value: text(claims.name) },
    { key: 'username', value: text(claims.username) },
    { key: 'email', value: text(claims.email) },
    { key: 'organization', value: organizationName(claims, orgId) },
    { key: 'orgId', value: orgId },
    { key: 'userId', value: text(claims.sub) },
  ];
}
