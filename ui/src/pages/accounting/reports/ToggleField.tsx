import { cn } from '@/components/ui/cn';

export interface ToggleFieldProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  /** The label beside the switch; for a status switch, the text of the current state. */
  label: string;
}

/** An on/off switch with its label, for the dialogs' flags. */
export function ToggleField({ checked, onChange, label }: ToggleFieldProps) {
  return (
    <label className="flex items-center gap-2 text-sm text-default-600">
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-label={label}
        onClick={() => onChange(!checked)}
        className={cn('relative h-5 w-9 rounded-full transition-colors', checked ? 'bg-primary' : 'bg-default-300')}
      >
        <span className={cn('absolute top-0.5 size-4 rounded-full bg-white shadow transition-all', checked ? 'left-[18px]' : 'left-0.5')} />
      </button>
      {label}
    </label>
  );
}
