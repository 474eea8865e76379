export const codeKeys = {
  table: (orgId: string, endpoint: string) => ['code', orgId, endpoint] as const,
  list: (orgId: string, endpoint: string, query: Record<string, string | number>) => [...codeKeys.table(orgId, endpoint), 'list', query] as const,
};

export const codeMutations = {
  save: (orgId: string, endpoint: string) => ['code', orgId, endpoint, 'save'] as const,
  remove: (orgId: string, endpoint: string) => ['code', orgId, endpoint, 'delete'] as const,
  exportFile: (orgId: string, endpoint: string) => ['code', orgId, endpoint, 'export'] as const,
  rollback: (orgId: string) => ['code', orgId, 'rollback'] as const,
};
