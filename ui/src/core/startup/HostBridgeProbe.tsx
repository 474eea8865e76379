import { useEffect, useState } from 'react';
import { getHostAppInfo, getLaunchArgs, hasHost } from '@/core/host';
import { startOnce } from './startupSequence';

type ProbeState = { status: 'hidden' } | { status: 'answered'; args: string[]; version: string } | { status: 'failed'; message: string };

const SMOKE_PROBE_ARGUMENT = '--smoke-probe=';

/** Resolves once the page the start-up chose has been painted, not merely rendered. */
const nextPaint = () => new Promise<void>((painted) => requestAnimationFrame(() => requestAnimationFrame(() => painted())));

/** The smoke test reads these marks to show where start-up time goes after the script has run. */
const mark = (name: string) => () => {
  performance.mark(`tovrel:${name}`);
};

/**
 * What the desktop smoke test reads: proof that the window rendered and the host answered through the
 * bridge. Shown only when the host was started for that test, and only once start-up has settled, so
 * the test's screenshot shows the page the start-up landed on rather than its spinner.
 */
export function HostBridgeProbe() {
  const [probe, setProbe] = useState<ProbeState>({ status: 'hidden' });

  useEffect(() => {
    if (!hasHost()) return;
    let mounted = true;
    Promise.all([getLaunchArgs(), getHostAppInfo(), startOnce().then(mark('session decided')).then(nextPaint).then(mark('start page painted'))])
      .then(([args, info]) => {
        if (mounted && args.some((arg) => arg.startsWith(SMOKE_PROBE_ARGUMENT))) setProbe({ status: 'answered', args, version: info?.version ?? '' });
      })
      .catch((error: unknown) => {
        if (mounted) setProbe({ status: 'failed', message: error instanceof Error ? error.message : String(error) });
      });
    return () => {
      mounted = false;
    };
  }, []);

  if (probe.status === 'hidden') return null;
  return (
    <p className="fixed bottom-1 left-2 z-50 font-mono text-[10px] text-white/60 mix-blend-difference" data-testid="bridge-status" data-smoke-status={probe.status}>
      {probe.status === 'answered'
        ? `Tovrel Finance ${probe.version} · host answered: ${probe.args.length} launch argument(s), program ${probe.args[0] ?? '?'}`
        : `Tovrel Finance · host failed: ${probe.message}`}
    </p>
  );
}
