import { accountingKeys } from '../accountingKeys';
import type { ItemSearch, TypeFilter } from './auxiliaryApi';

/** Auxiliary accounting's query keys, under the accounting area and the organisation. */
export const auxiliaryKeys = {
  all: (orgId: string) => [...accountingKeys.all(orgId), 'auxiliary'] as const,
  types: (orgId: string, filter: TypeFilter) => [...auxiliaryKeys.all(orgId), 'types', filter] as const,
  items: (orgId: string, search: ItemSearch) => [...auxiliaryKeys.all(orgId), 'items', search] as const,
};
