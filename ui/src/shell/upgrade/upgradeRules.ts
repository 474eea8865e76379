export type Tier = 'forced' | 'recommended' | 'optional';

export interface TrainComponent {
  component: string;
  componentType?: string;
  version: string;
  minVersion?: string;
  enforcement?: string;
}

export interface ReleaseTrain {
  train: string;
  components: TrainComponent[];
}

export interface UpgradeState {
  tier: Tier;
  version: string;
  train: string;
}

export const PRODUCT_ID = 'finance';
export const CHECK_EVERY_MS = 360 * 60 * 1000;

/** Three whole numbers; a suffix after "+" or "-" and any leading letters ("v1.2") do not count. */
export function parseVersion(text: string | undefined | null): [number, number, number] {
  const core = (text ?? '0.0.0').replace(/^\D+/, '').split(/[+-]/)[0];
  const parts = core.split('.');
  const num = (i: number) => {
    const n = Number.parseInt(parts[i] ?? '', 10);
    return Number.isNaN(n) ? 0 : n;
  };
  return [num(0), num(1), num(2)];
}

export function compareVersions(a: string | undefined | null, b: string | undefined | null): number {
  const x = parseVersion(a);
  const y = parseVersion(b);
  for (let i = 0; i < 3; i++) if (x[i] !== y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

export function financeComponent(train: ReleaseTrain | undefined): TrainComponent | undefined {
  return train?.components?.find((c) => c.component === PRODUCT_ID && c.componentType !== 'service');
}

/** null: up to date, nothing to offer. */
export function tierOf(component: TrainComponent, running: string | null | undefined): Tier | null {
  if (!running) return component.enforcement === 'forced' ? 'forced' : 'optional';
  if (compareVersions(running, component.version) >= 0) return null;
  if ((component.minVersion && compareVersions(running, component.minVersion) < 0) || component.enforcement === 'forced') return 'forced';
  return component.enforcement === 'recommended' ? 'recommended' : 'optional';
}

export function launcherAddress(productId = PRODUCT_ID): string {
  return `tovrel-launcher://product/${encodeURIComponent(productId)}?action=upgrade`;
}
