import { financeServiceBase } from '@/core/api/apiBase';
import type { ReleaseTrain } from './upgradeRules';

export async function fetchReleaseTrain(token: string, channel = 'stable'): Promise<ReleaseTrain> {
  const response = await fetch(`${financeServiceBase()}/api/v1/platform/release-train/current?channel=${encodeURIComponent(channel)}`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  if (!response.ok) throw new Error(`release-train ${response.status}`);
  return (await response.json()) as ReleaseTrain;
}
