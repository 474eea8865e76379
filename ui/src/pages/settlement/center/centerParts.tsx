import type { ReactNode } from 'react';

export const inputClass = 'h-9 rounded-md border border-default-200 bg-content1 px-2 text-sm';

/** A labelled filter control; the label names the control for assistive technology too. */
export function Filter({ label, children }: { label: string; children: (id: string) => ReactNode }) {
  const id = `settlement-filter-${label}`;
  return (
    <label htmlFor={id} className="flex flex-col gap-1 text-xs text-default-500">
      {label}
      {children(id)}
    </label>
  );
}

