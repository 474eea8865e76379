import type { ComponentProps } from 'react';
import { cn } from './cn';

/** A multi-line field drawn like `Input`: remarks in the dialogs. */
export function Textarea({ className, rows = 2, ...props }: ComponentProps<'textarea'>) {
  return (
    <textarea
      data-slot="textarea"
      rows={rows}
      className={cn(
        'rounded-lg border border-divider bg-content1 px-3 py-2 text-sm text-foreground outline-none focus-visible:border-primary',
        className,
      )}
      {...props}
    />
  );
}
