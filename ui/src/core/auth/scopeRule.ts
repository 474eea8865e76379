import { PRODUCT_ID } from './productId';

export const NOT_GRANTED_MESSAGE = '当前账号未获授权使用此应用，请联系管理员单独授权。';

/**
 * Refuses tokens whose scopes do not grant the product, before any of them is stored: a sign-in that
 * the product would refuse anyway must not replace the shared session of the other programs.
 */
export function checkProductScopes(scopes: readonly string[], productId: string | null = PRODUCT_ID): void {
  if (!productId || productId === 'launcher') return;
  if (scopes.includes('platform:admin') || scopes.includes(`launcher:${productId}:read`)) return;
  throw new Error(NOT_GRANTED_MESSAGE);
}
