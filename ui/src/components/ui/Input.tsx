import type { ComponentProps } from 'react';
import { cn } from './cn';

export function Input({ className, type = 'text', ...props }: ComponentProps<'input'>) {
  return (
    <input
      data-slot="input"
      type={type}
      className={cn(
        'h-9 w-full min-w-0 rounded-lg border border-divider bg-content1 px-3 text-sm text-foreground shadow-xs outline-none transition-[border-color,box-shadow]',
        'placeholder:text-default-400 focus-visible:border-primary focus-visible:ring-3 focus-visible:ring-primary/20',
        'disabled:cursor-not-allowed disabled:opacity-50 aria-invalid:border-danger aria-invalid:ring-danger/20',
        className,
      )}
      {...props}
    />
  );
}
