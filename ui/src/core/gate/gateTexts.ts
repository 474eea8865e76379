// The gate speaks the same fixed Chinese in both languages: it shows before and around everything
// else, including when the language resources themselves are what fails.
export const gateTexts = {
  checkingTitle: '正在验证应用授权',
  checkingBody: '请稍候…',
  deniedTitle: '无法进入此应用',
  recheck: '重新检查',
  signOut: '退出当前账号',
  unavailable: '暂时无法验证应用授权，请重试。',
  invalid: '应用授权验证失败，请重试。',
  timedOut: '应用授权验证超时，请重试。',
} as const;
