/*
 * The query keys of the settlement area, each starting with the area and the organisation. Posting a
 * settlement invalidates `settlements(org)`.
 */
export const settlementKeys = {
  all: (orgId: string) => ['settlement', orgId] as const,
  board: (orgId: string, from: string, to: string, run: number) => [...settlementKeys.all(orgId), 'board', from, to, run] as const,
  summary: (orgId: string, dimension: string, from: string, to: string, page: number) =>
    [...settlementKeys.all(orgId), 'summary', dimension, from, to, page] as const,
  transactions: (orgId: string, filter: Record<string, string>, page: number) => [...settlementKeys.all(orgId), 'transactions', filter, page] as const,
  settlements: (orgId: string) => [...settlementKeys.all(orgId), 'settlements'] as const,
  settlementPage: (orgId: string, filter: { search: string; month: string; notPosted: boolean }, page: number) =>
    [...settlementKeys.settlements(orgId), filter, page] as const,
  subjectMap: (orgId: string) => [...settlementKeys.all(orgId), 'subjectMap'] as const,
};

export const settlementMutations = {
  post: (orgId: string) => ['settlement', orgId, 'post'] as const,
  subjectMap: (orgId: string) => ['settlement', orgId, 'subjectMap'] as const,
};
