import { useQuery } from '@tanstack/react-query';
import { api } from '@/core/api/api';
import { useOrgId } from '@/core/auth/useOrgId';

/**
 * The currencies the company has rates for (the book currency always), so the page offers only money
 * it can convert. Unknown while loading or after a failure: the picker then offers what it always has.
 */
export function useConvertibleCurrencies(): string[] | undefined {
  const answer = useQuery({
    queryKey: ['profit', useOrgId(), 'convertibleCurrencies'],
    queryFn: ({ signal }) => api.request<{ currencies?: unknown } | null>('finance/erp/profit/currencies', { signal }),
    retry: false,
  });
  const list = answer.data?.currencies;
  return Array.isArray(list) ? list.filter((c): c is string => typeof c === 'string') : undefined;
}
