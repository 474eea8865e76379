import { authHeaders } from '@/core/api/api';
import { apiBase } from '@/core/api/apiBase';
import { PRODUCT_ID } from '@/core/auth/productId';
import { NOT_GRANTED_MESSAGE } from '@/core/auth/scopeRule';
import { gateTexts } from './gateTexts';

/**
 * Asks the service whether the signed-in user was granted this product. Resolves when granted; rejects
 * with the text the gate shows, or with the platform's abort error when cancelled.
 */
export async function checkProductAccess(signal?: AbortSignal): Promise<void> {
  let response: Response;
  try {
    response = await fetch(`${apiBase()}/platform/products/${encodeURIComponent(PRODUCT_ID)}/access`, {
      headers: { Accept: 'application/json', ...authHeaders() },
      credentials: 'include',
      signal,
    });
  } catch (error) {
    if (signal?.aborted) throw error;
    throw new Error(gateTexts.unavailable);
  }
  if (response.status === 403) throw new Error(NOT_GRANTED_MESSAGE);
  if (!response.ok) throw new Error(gateTexts.unavailable);
  let answer: { productId?: unknown; authorized?: unknown } | null;
  try {
    answer = (await response.json()) as typeof answer;
  } catch {
    throw new Error(gateTexts.invalid);
  }
  if (answer?.productId !== PRODUCT_ID || answer.authorized !== true) throw new Error(gateTexts.invalid);
}
