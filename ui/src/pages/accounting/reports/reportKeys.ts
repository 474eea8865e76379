import { accountingKeys } from '../accountingKeys';
import type { StatementRequest } from './reportApi';

/** Query keys of the statement pages, under the accounting area and the organisation. */
export const reportKeys = {
  all: (orgId: string) => [...accountingKeys.all(orgId), 'reports'] as const,
  templates: (orgId: string) => [...reportKeys.all(orgId), 'templates'] as const,
  items: (orgId: string, templateId: string) => [...reportKeys.all(orgId), 'items', templateId] as const,
  /** One asked statement; `ask` counts the presses of Query so pressing it again asks again. */
  statement: (orgId: string, request: StatementRequest, ask: number) => [...reportKeys.all(orgId), 'statement', request, ask] as const,
};

export const reportMutations = {
  templateChange: (orgId: string) => [...reportKeys.all(orgId), 'templateChange'] as const,
  itemChange: (orgId: string) => [...reportKeys.all(orgId), 'itemChange'] as const,
  validate: (orgId: string) => [...reportKeys.all(orgId), 'validate'] as const,
  generate: (orgId: string) => [...reportKeys.all(orgId), 'generate'] as const,
};
