import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { attachDestinationOpener, deliverBusinessDestination, PARKED_DESTINATION_KEY, takeParkedDestination } from './businessDestination';
import { startBusinessLinkIntake, type BusinessLinkSteps } from './businessLinkIntake';

const link = (query: string) => `tovrel-finance://business?${query}`;

function fakeSteps(opened: string[]) {
  const order: string[] = [];
  let notify: (links: string[]) => void = () => {};
  const steps: BusinessLinkSteps = {
    listen: (handler) => {
      order.push('listen');
      notify = handler;
      return () => order.push('unlisten');
    },
    opened: async () => {
      order.push('opened');
      return opened;
    },
    bringForward: vi.fn(async () => {}),
    deliver: vi.fn(),
  };
  return { steps, order, notify: (links: string[]) => notify(links) };
}

beforeEach(() => sessionStorage.clear());
afterEach(() => sessionStorage.clear());

describe('business link intake', () => {
  it('listens before taking the launch links, and hands on each valid link of a delivery after bringing the window forward', async () => {
    const { steps, order, notify } = fakeSteps([link('view=costs'), 'tovrel-finance://sso/result?code=1']);
    const stop = startBusinessLinkIntake(steps);
    await vi.waitFor(() => expect(steps.deliver).toHaveBeenCalledTimes(1));
    expect(order.slice(0, 2)).toEqual(['listen', 'opened']);
    expect(steps.deliver).toHaveBeenCalledWith('/business?view=costs');

    notify([link('view=orders'), link('view=profit&sku=A'), link('view=profit#x'), link('view=profit&sku=B')]);
    expect(vi.mocked(steps.deliver).mock.calls.slice(1)).toEqual([['/business?view=profit&sku=A'], ['/business?view=profit&sku=B']]);
    expect(steps.bringForward).toHaveBeenCalledTimes(3);
    stop();
    notify([link('view=profit')]);
    expect(steps.deliver).toHaveBeenCalledTimes(3);
  });

  it('takes the launch links once per window, however often the interface is rebuilt', async () => {
    const first = fakeSteps([link('view=profit')]);
    first.steps.opened = vi.fn(first.steps.opened);
    const stop = startBusinessLinkIntake(first.steps);
    await vi.waitFor(() => expect(first.steps.deliver).toHaveBeenCalledTimes(1));
    stop();
    const again = fakeSteps([link('view=profit')]);
    again.steps.opened = vi.fn(again.steps.opened);
    startBusinessLinkIntake(again.steps);
    await Promise.resolve();
    expect(again.steps.opened).not.toHaveBeenCalled();
  });
});

describe('business destination delivery', () => {
  it('parks the latest destination while no shell is up, and opens tabs once one is', () => {
    deliverBusinessDestination('/business?view=profit&sku=A');
    deliverBusinessDestination('/business?view=costs');
    expect(sessionStorage.getItem(PARKED_DESTINATION_KEY)).toBe('/business?view=costs');
    expect(takeParkedDestination()).toBe('/business?view=costs');
    expect(takeParkedDestination()).toBeNull();

    const open = vi.fn();
    const detach = attachDestinationOpener(open);
    deliverBusinessDestination('/business?view=profit');
    expect(open).toHaveBeenCalledWith('/business?view=profit');
    expect(sessionStorage.getItem(PARKED_DESTINATION_KEY)).toBeNull();
    detach();
    deliverBusinessDestination('/business?view=profit&sku=Z');
    expect(open).toHaveBeenCalledTimes(1);
    expect(takeParkedDestination()).toBe('/business?view=profit&sku=Z');
  });
});
