import { describe, expect, it } from 'vitest';
import { overviewRequest } from './dashboardApi';

describe('overview request', () => {
  const dates = { fromDate: '2024-02-14', toDate: '2024-03-15', granularity: 'month' as const };

  it.each([
    { scope: {}, sent: undefined },
    { scope: { shopIds: [], owners: [] }, sent: undefined },
    { scope: { currency: 'USD' }, sent: { currency: 'USD' } },
    { scope: { shopIds: ['s-1'] }, sent: { shopIds: ['s-1'] } },
  ])('sends the scope $scope as $sent', ({ scope, sent }) => {
    const body = overviewRequest({ scope, ...dates });
    expect('scope' in body).toBe(sent !== undefined);
    expect(body).toEqual({ ...(sent ? { scope: sent } : {}), ...dates });
  });

  it('leaves out a date field left empty', () => {
    expect(overviewRequest({ scope: {}, fromDate: '', toDate: '2024-03-15', granularity: 'day' })).toEqual({ toDate: '2024-03-15', granularity: 'day' });
  });
});
