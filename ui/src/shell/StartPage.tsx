import { useEffect, useState } from 'react';
import { getHostAppInfo, getLaunchArgs, hasHost } from '@/core/host';

const PRODUCT = { name: 'Tovrel Finance', version: '0.1.5', tagline: '多账户结算 · 现金流 · 财务核算' };

type BridgeState = { status: 'browser' } | { status: 'waiting' } | { status: 'answered'; args: string[]; version: string } | { status: 'failed'; message: string };

/** Placeholder start page: proves the window renders and that the host answers through the bridge. */
export function StartPage() {
  const [bridge, setBridge] = useState<BridgeState>(hasHost() ? { status: 'waiting' } : { status: 'browser' });

  useEffect(() => {
    if (!hasHost()) return;
    Promise.all([getLaunchArgs(), getHostAppInfo()])
      .then(([args, info]) => setBridge({ status: 'answered', args, version: info?.version ?? '' }))
      .catch((error: unknown) => setBridge({ status: 'failed', message: String(error instanceof Error ? error.message : error) }));
  }, []);

  return (
    <main className="flex h-full items-center justify-center bg-gradient-to-br from-slate-50 to-sky-100 text-slate-800 dark:from-slate-900 dark:to-slate-800 dark:text-slate-100">
      <section className="w-[28rem] rounded-2xl bg-white/80 p-8 shadow-xl ring-1 ring-slate-200 dark:bg-slate-900/80 dark:ring-slate-700">
        <div className="flex items-center gap-3">
          <img src="/favicon.png" alt="" className="h-10 w-10 rounded-lg" />
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">{PRODUCT.name}</h1>
            <p className="text-sm text-slate-500 dark:text-slate-400">{PRODUCT.tagline}</p>
          </div>
        </div>
        <p className="mt-6 text-sm">
          Version <span data-testid="app-version" className="font-mono">{PRODUCT.version}</span>
        </p>
        <p className="mt-2 text-sm" data-testid="bridge-status" data-smoke-status={bridge.status}>
          {bridge.status === 'browser' && 'Running in a browser (no desktop host).'}
          {bridge.status === 'waiting' && 'Asking the desktop host…'}
          {bridge.status === 'answered' && `Desktop host ${bridge.version} answered: ${bridge.args.length} launch argument(s), program ${bridge.args[0] ?? '?'}`}
          {bridge.status === 'failed' && `Desktop host failed: ${bridge.message}`}
        </p>
      </section>
    </main>
  );
}
