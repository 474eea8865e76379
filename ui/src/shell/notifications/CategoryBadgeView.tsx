import { useTranslation } from 'react-i18next';
import type { CategoryBadge } from './notificationRules';

export function CategoryBadgeView({ badge }: { badge: CategoryBadge }) {
  const { t } = useTranslation('common');
  const text = badge.labelKey ? t(badge.labelKey, { defaultValue: badge.label }) : badge.label;
  return (
    <span className="shrink-0 rounded px-1.5 text-[10px] leading-4" style={{ color: badge.color, background: badge.background }}>
      {text}
    </span>
  );
}
