import { useCallback, useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { hasAnyScope, onTokensChanged } from '@/core/auth/tokenStore';
import { navigationConfig, type NavGroup } from './navigationConfig';
import { filterNavigation, type LabelOf } from './navigationRules';

/** The navigation the signed-in user may see, filtered again on every token change, and its texts. */
export function useNavigation(): { groups: NavGroup[]; labelOf: LabelOf } {
  const { t } = useTranslation('nav');
  const [revision, setRevision] = useState(0);
  useEffect(() => onTokensChanged(() => setRevision((n) => n + 1)), []);
  // `revision` moves with the tokens, so the scope test runs again for new scopes.
  const groups = useMemo(() => filterNavigation(navigationConfig, (scopes) => hasAnyScope(...scopes)), [revision]);
  const labelOf = useCallback<LabelOf>((entry) => t(entry.labelKey, { defaultValue: entry.defaultLabel }), [t]);
  return { groups, labelOf };
}
