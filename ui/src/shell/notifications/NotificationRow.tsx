import { X } from 'lucide-react';
import type { NotificationRecord } from './notificationApi';
import { badgeOf, dotColor, relativeTime } from './notificationRules';
import { CategoryBadgeView } from './CategoryBadgeView';

interface Props {
  record: NotificationRecord;
  bodyLines: 1 | 2;
  selected?: boolean;
  onSelect: () => void;
  onDelete?: () => void;
  deleteLabel?: string;
}

/** One record in the bell's list or the centre's; every service text is rendered as text. */
export function NotificationRow({ record, bodyLines, selected, onSelect, onDelete, deleteLabel }: Props) {
  const badge = badgeOf(record);
  return (
    <li
      data-testid="notification-row"
      data-id={record.id}
      className={`group relative flex cursor-pointer gap-2 border-b border-divider py-2 pl-3 hover:bg-default-100 ${onDelete ? 'pr-8' : 'pr-3'} ${selected ? 'bg-default-100' : ''}`}
      onClick={onSelect}
    >
      <span className="mt-1.5 h-2 w-2 shrink-0 rounded-full" style={{ background: dotColor(record) }} />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className={`truncate text-sm ${record.isRead ? '' : 'font-semibold'}`}>{record.title}</span>
          {badge && <CategoryBadgeView badge={badge} />}
          <span className="ml-auto shrink-0 text-[11px] text-default-500">{relativeTime(record.createdAt)}</span>
        </div>
        <div className={`text-xs text-default-600 ${bodyLines === 1 ? 'truncate' : 'line-clamp-2'}`}>{record.body}</div>
      </div>
      {onDelete && (
        <button
          type="button"
          aria-label={deleteLabel}
          className="invisible absolute right-2 top-2 rounded p-0.5 text-default-500 hover:text-[#dc2626] group-hover:visible"
          onClick={(event) => {
            event.stopPropagation();
            onDelete();
          }}
        >
          <X size={14} />
        </button>
      )}
    </li>
  );
}
