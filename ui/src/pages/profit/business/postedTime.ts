import type { PeriodAnswer } from './periodApi';

/** The zone a line's posting time is shown in: the answer's own, else its marketplace's, else UTC. */
export function zoneOfLine(period: PeriodAnswer['period'], marketplaceId: string): string {
  if (period.timezone) return period.timezone;
  return (period.marketplacePeriods ?? []).find((p) => p.id === marketplaceId)?.zone || 'UTC';
}

/** An instant in the Chinese numeric date-time form with a 24-hour clock; the text as received when it is no instant or the zone is unknown. */
export function formatPostedTime(instant: string, zone: string): string {
  const at = new Date(instant);
  if (!instant || Number.isNaN(at.getTime())) return instant || '—';
  try {
    return new Intl.DateTimeFormat('zh-CN', {
      timeZone: zone,
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
      hourCycle: 'h23',
    }).format(at);
  } catch {
    return instant;
  }
}
