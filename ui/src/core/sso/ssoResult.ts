/** Reasons a sign-on result may carry, with the built-in message of each. */
export const SSO_REASON_MESSAGES = {
  not_found: '该邮箱未加入企业花名册,请联系管理员添加员工后再登录',
  not_provisioned: '您的账号未在 tovrel 开通,请联系管理员开启 JIT 自动开通或先手动添加员工',
  left: '员工已离职,无权登录',
  enterprise_disabled: '企业账号已停用,请联系商务恢复',
  no_company: '未找到该公司或企业未启用 SSO,请在登录页核对公司名称后重试',
  no_email: '飞书/钉钉/企微 未返回邮箱,无法定位员工',
  no_binding: '该账号尚未绑定 SSO:请先用密码登录;若你的邮箱与企业花名册一致,下次 SSO 登录将自动完成绑定,否则请联系管理员核对邮箱',
  provider_error: '第三方平台错误,请稍后重试或联系管理员',
  linked: '飞书绑定成功',
  link_failed: '飞书绑定失败(该飞书账号可能已绑定其他用户)',
  unknown: 'SSO 登录失败',
} as const;

export type SsoReason = keyof typeof SSO_REASON_MESSAGES;

const SUCCESS_REASONS: ReadonlySet<SsoReason> = new Set(['linked']);

function knownReason(reason: string | null): SsoReason {
  return reason !== null && Object.hasOwn(SSO_REASON_MESSAGES, reason) ? (reason as SsoReason) : 'unknown';
}

/** What the result page shows for the query it was opened with. */
export type SsoResultView =
  | { kind: 'success'; reason: SsoReason; returnTo: string }
  | { kind: 'failure'; reason: SsoReason; email: string }
  | { kind: 'exchange'; ticket: string; state: string; returnTo: string };

export function readSsoResult(search: string): SsoResultView {
  const params = new URLSearchParams(search);
  const ok = params.get('ok') === '1';
  const ticket = params.get('ticket') ?? '';
  const reason = params.get('reason');
  const returnTo = params.get('returnTo') || '/';
  if (ok && !ticket && reason !== null && SUCCESS_REASONS.has(knownReason(reason))) return { kind: 'success', reason: knownReason(reason), returnTo };
  if (!ok || !ticket) return { kind: 'failure', reason: knownReason(reason), email: params.get('email') ?? '' };
  return { kind: 'exchange', ticket, state: params.get('state') ?? '', returnTo };
}

/**
 * The path of this interface that `returnTo` names, "/" for anything else. The result arrives from
 * outside, so an address of another site never becomes where the signed-in page goes.
 */
export function returnPath(returnTo: string, origin: string = window.location.origin): string {
  if (returnTo.startsWith('/') && !returnTo.startsWith('//') && !returnTo.startsWith('/\\')) return returnTo;
  if (!origin || origin === 'null') return '/';
  if (returnTo === origin) return '/';
  if (returnTo.startsWith(`${origin}/`)) return returnTo.slice(origin.length);
  return '/';
}
