import { cn } from '@/components/ui/cn';
import type { DashboardAlert } from './readOverview';

export function AlertChips({ alerts }: { alerts: DashboardAlert[] }) {
  if (alerts.length === 0) return null;
  return (
    <ul className="flex flex-wrap gap-2">
      {alerts.map((alert, index) => (
        <li
          key={`${alert.kind}-${index}`}
          className={cn(
            'rounded-full px-3 py-1 text-xs font-medium',
            alert.severity === 'danger' ? 'bg-danger-50 text-danger dark:bg-danger/15' : 'bg-warning-50 text-warning-700 dark:bg-warning/15 dark:text-warning',
          )}
        >
          {alert.title}:{alert.detail}
        </li>
      ))}
    </ul>
  );
}
