import { CircleAlert, CircleCheck, TriangleAlert } from 'lucide-react';
import { toast, Toaster } from 'sonner';
import { cn } from '@/components/ui/cn';
import { errorMessage } from './errorMessage';

export const TOAST_DURATION_MS = 3000;
const NOTICE_DURATION_MS = 5000;

/** Mounted once around the signed-in interface; toasts and notices appear at the top right. */
export function AppToaster() {
  return <Toaster position="top-right" duration={TOAST_DURATION_MS} closeButton={false} toastOptions={{ className: 'text-sm' }} />;
}

/** A short corner message for the result of an action. */
export const showSuccess = (message: string) => toast.success(message, { duration: TOAST_DURATION_MS });

/** The failure's own message: the service's text for a service error, else the error's text. */
export const showError = (error: unknown, fallback?: string) =>
  toast.error(errorMessage(error) || fallback || '', { duration: TOAST_DURATION_MS });

export type NoticeColor = 'success' | 'warning' | 'danger';

export interface Notice {
  title: string;
  description?: string;
  color: NoticeColor;
}

const noticeLook = {
  success: { Icon: CircleCheck, bar: 'bg-success', icon: 'text-success' },
  warning: { Icon: TriangleAlert, bar: 'bg-warning', icon: 'text-warning' },
  danger: { Icon: CircleAlert, bar: 'bg-danger', icon: 'text-danger' },
} as const;

/** A titled notice in a colour: warning for validation, danger for failed calls (title: the operation, description: the error). */
export function showNotice({ title, description, color }: Notice) {
  const { Icon, bar, icon } = noticeLook[color];
  return toast.custom(
    () => (
      <div role={color === 'danger' ? 'alert' : 'status'} className="relative flex w-[356px] gap-3 overflow-hidden rounded-xl border border-divider bg-content1 p-4 pl-5 shadow-lg">
        <span className={cn('absolute inset-y-0 left-0 w-1', bar)} aria-hidden />
        <Icon className={cn('mt-0.5 size-4 shrink-0', icon)} aria-hidden />
        <div className="min-w-0">
          <p className="text-sm font-medium text-foreground">{title}</p>
          {description && <p className="mt-1 break-words text-xs text-default-600">{description}</p>}
        </div>
      </div>
    ),
    { duration: NOTICE_DURATION_MS },
  );
}

/** A failed call as a danger notice: the operation's text as title, the error's message below it. */
export const showFailureNotice = (operation: string, error: unknown) =>
  showNotice({ title: operation, description: errorMessage(error), color: 'danger' });
