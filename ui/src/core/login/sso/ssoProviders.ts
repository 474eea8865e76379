import { apiBase } from '@/core/api/apiBase';
import { PRODUCT_ID } from '@/core/auth/productId';
import dingtalkLogo from './logos/dingtalk.svg';
import feishuLogo from './logos/feishu.svg';
import wecomLogo from './logos/wecom.svg';

export type SsoProviderId = 'feishu' | 'dingtalk' | 'wecom';

export interface SsoProvider {
  id: SsoProviderId;
  name: string;
  colour: string;
  logo: string;
}

/** In button order. */
export const SSO_PROVIDERS: readonly SsoProvider[] = [
  { id: 'feishu', name: 'Feishu / Lark', colour: '#00D6B9', logo: feishuLogo },
  { id: 'dingtalk', name: 'DingTalk', colour: '#1677FF', logo: dingtalkLogo },
  { id: 'wecom', name: 'WeCom', colour: '#07C160', logo: wecomLogo },
];

/**
 * Where the page goes to start a sign-on; the service's page leads on to the provider. `state` comes
 * back with the result and proves that this page started it.
 */
export function ssoAuthorizeUrl(provider: SsoProviderId, company: string, state: string, origin: string = window.location.origin): string {
  const query = new URLSearchParams({ returnTo: origin, slug: company, app: PRODUCT_ID, state });
  return `${apiBase()}/auth/sso/${encodeURIComponent(provider)}/authorize?${query}`;
}

/**
 * Whether the company allows only single sign-on. Sent without cookies: it is asked while a name is
 * still being typed, before anyone is signed in. Any failure or odd answer reads as "not enforced",
 * so an unreachable service never hides the password fields.
 */
export async function fetchSsoEnforced(company: string, signal?: AbortSignal): Promise<boolean> {
  try {
    const response = await fetch(`${apiBase()}/auth/sso/enforce-status?company=${encodeURIComponent(company)}`, {
      credentials: 'omit',
      headers: { Accept: 'application/json' },
      signal,
    });
    if (!response.ok) return false;
    const answer = (await response.json()) as { enforced?: unknown } | null;
    return answer?.enforced === true;
  } catch {
    return false;
  }
}
