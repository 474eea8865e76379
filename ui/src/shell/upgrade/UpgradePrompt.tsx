import { Download, Loader2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { getAccessToken } from '@/core/auth/tokenStore';
import { getHostAppInfo } from '@/core/host';
import { fetchReleaseTrain } from './releaseTrainApi';
import { CHECK_EVERY_MS, PRODUCT_ID, financeComponent, launcherAddress, tierOf, type UpgradeState } from './upgradeRules';

export interface UpgradePromptProps {
  /** How the launcher address is opened; the page itself goes there, so the system hands it on. */
  openAddress?: (address: string) => void;
}

const goThere = (address: string) => window.location.assign(address);

/** The pill in the top bar offering a newer release of this program. */
export function UpgradePrompt({ openAddress = goThere }: UpgradePromptProps) {
  const [state, setState] = useState<UpgradeState | null>(null);
  const [busy, setBusy] = useState(false);
  const busyTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    let alive = true;
    let round = 0;
    const check = async () => {
      const token = getAccessToken();
      if (!token) return;
      const mine = ++round;
      try {
        const [train, info] = await Promise.all([fetchReleaseTrain(token), getHostAppInfo()]);
        // A slower older check must not overwrite a newer one.
        if (!alive || mine !== round) return;
        const component = financeComponent(train);
        if (!component) return;
        const tier = tierOf(component, info?.version);
        setState(tier ? { tier, version: component.version, train: train.train } : null);
      } catch {
        if (alive && mine === round) setState(null);
      }
    };
    void check();
    const timer = setInterval(() => void check(), CHECK_EVERY_MS);
    return () => {
      alive = false;
      clearInterval(timer);
      clearTimeout(busyTimer.current);
    };
  }, []);

  if (!state) return null;
  const forced = state.tier === 'forced';
  const onClick = () => {
    setBusy(true);
    openAddress(launcherAddress());
    clearTimeout(busyTimer.current);
    busyTimer.current = setTimeout(() => setBusy(false), 900);
  };
  return (
    <button
      type="button"
      data-testid="upgrade-prompt"
      data-tier={state.tier}
      title={`升级到 ${state.version}`}
      aria-label={`升级 ${PRODUCT_ID} 到 ${state.version}`}
      onClick={onClick}
      className="flex h-8 items-center gap-1.5 rounded-full border px-3 text-xs"
      style={
        forced
          ? { color: '#B42318', background: 'rgba(180,35,24,0.10)', borderColor: 'rgba(180,35,24,0.22)' }
          : {
              color: 'var(--product-action)',
              background: 'color-mix(in srgb, var(--product-action) 8.6%, transparent)',
              borderColor: 'color-mix(in srgb, var(--product-action) 20%, transparent)',
            }
      }
    >
      {busy ? <Loader2 size={14} className="animate-spin" data-testid="upgrade-spinner" /> : <Download size={14} />}
      <span>{forced ? '升级必需' : '可升级'}</span>
      <span className="font-mono text-[11px]">{state.version}</span>
    </button>
  );
}
