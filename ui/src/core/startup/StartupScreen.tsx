import { useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Spinner } from '@/components/Spinner';
import { hasStartupFinished, startOnce } from './startupSequence';

export interface StartupScreenProps {
  children: ReactNode;
  /** The sequence to wait for; the page's one start-up unless a test gives its own. */
  startup?: () => Promise<void>;
}

/** A spinner until the start-up sequence has decided the session, whatever it decided. */
export function StartupScreen({ children, startup = startOnce }: StartupScreenProps) {
  const { t } = useTranslation('common');
  const [done, setDone] = useState(() => startup === startOnce && hasStartupFinished());

  useEffect(() => {
    if (done) return;
    let mounted = true;
    void startup().finally(() => {
      if (mounted) setDone(true);
    });
    return () => {
      mounted = false;
    };
  }, [startup, done]);

  if (done) return children;
  return (
    <div className="flex h-full items-center justify-center gap-3 bg-[#0F172A] text-sm text-white" role="status">
      <Spinner />
      {t('app.initializing')}
    </div>
  );
}
