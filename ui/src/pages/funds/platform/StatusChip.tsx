import { cva, type VariantProps } from 'class-variance-authority';
import type { ReactNode } from 'react';
import { cn } from '@/components/ui/cn';

const chip = cva('inline-flex items-center whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium', {
  variants: {
    tone: {
      success: 'bg-success-50 text-success',
      warning: 'bg-warning-50 text-warning',
      neutral: 'bg-default-100 text-default-600',
    },
  },
  defaultVariants: { tone: 'neutral' },
});

export interface StatusChipProps extends VariantProps<typeof chip> {
  children: ReactNode;
  className?: string;
}

export function StatusChip({ tone, children, className }: StatusChipProps) {
  return <span className={cn(chip({ tone }), className)}>{children}</span>;
}
