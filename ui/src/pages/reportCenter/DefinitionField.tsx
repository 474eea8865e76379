import { useId, type ReactNode } from 'react';

export const definitionSelectClass = 'h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';

/** A labelled field of a definition dialog; fields side by side share the row's width. */
export function DefinitionField({ label, children }: { label: string; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="flex min-w-0 flex-1 flex-col gap-1.5">
      <label htmlFor={id} className="text-sm text-default-600">
        {label}
      </label>
      {children(id)}
    </div>
  );
}
