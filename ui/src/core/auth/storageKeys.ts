// The webview storage keys the sign-in core owns. Other desktop programs and earlier versions read
// the same names, so they never change.
export const storageKeys = {
  tokens: 'tovrel_tokens', // session
  displayName: 'tovrel_display_name', // session and local
  avatarUrl: 'tovrel_avatar_url', // session and local
  authSource: 'tovrel_auth_source', // session and local
  refreshToken: 'refresh_token', // local
  sessionUserKey: 'session_user_key', // local
  selectedOrgId: 'selected_org_id', // local
  companyName: 'company_name', // local
} as const;
