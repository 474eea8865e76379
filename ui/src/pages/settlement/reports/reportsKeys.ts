/*
 * The query keys of the settlement reports, under the settlement area and the organisation. `run`
 * counts the presses of the query button, so each press asks the service again even for the same
 * search and page.
 */
export const reportsKeys = {
  all: (orgId: string) => ['settlement', orgId, 'reports'] as const,
  load: (orgId: string, report: string, filter: Record<string, string>, page: number, run: number) =>
    [...reportsKeys.all(orgId), report, filter, page, run] as const,
};
