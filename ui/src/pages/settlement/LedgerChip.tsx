import { cva, type VariantProps } from 'class-variance-authority';
import type { ReactNode } from 'react';
import { cn } from '@/components/ui/cn';

const chip = cva('inline-flex items-center whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-medium', {
  variants: {
    tone: {
      success: 'bg-success-50 text-success',
      warning: 'bg-warning-50 text-warning',
      danger: 'bg-danger-50 text-danger',
      neutral: 'bg-default-100 text-default-600',
    },
  },
  defaultVariants: { tone: 'neutral' },
});

export type ChipTone = NonNullable<VariantProps<typeof chip>['tone']>;

export interface LedgerChipProps {
  tone: ChipTone;
  children: ReactNode;
}

/** The status chip of the two ledgers' rows. */
export function LedgerChip({ tone, children }: LedgerChipProps) {
  return <span className={cn(chip({ tone }))}>{children}</span>;
}
