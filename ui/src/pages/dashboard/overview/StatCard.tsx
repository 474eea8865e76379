import { cn } from '@/components/ui/cn';

export interface StatCardProps {
  label: string;
  value: string;
  note?: string;
  /** Draws the value in the danger colour, for a loss or a net outflow. */
  danger?: boolean;
}

export function StatCard({ label, value, note, danger }: StatCardProps) {
  return (
    <div role="group" aria-label={label} className="min-w-0 rounded-2xl border border-divider bg-content1 p-4">
      <p className="truncate text-sm text-default-500">{label}</p>
      <p className={cn('mt-2 truncate text-xl font-semibold tabular-nums', danger ? 'text-danger' : 'text-foreground')}>{value}</p>
      {note && <p className="mt-1 text-xs text-default-400">{note}</p>}
    </div>
  );
}
