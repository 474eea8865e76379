import { cn } from '@/components/ui/cn';

export interface SpinnerProps {
  className?: string;
}

/** A turning ring in the current text colour; purely decorative, so the text beside it says what is going on. */
export function Spinner({ className }: SpinnerProps) {
  return <span aria-hidden className={cn('inline-block size-4 animate-spin rounded-full border-2 border-current/25 border-t-current', className)} />;
}
