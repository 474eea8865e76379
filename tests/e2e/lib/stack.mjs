import { after, before } from 'node:test';
import { launchBrowser } from './browser.mjs';
import { startService } from './service.mjs';
import { startStaticServer } from './staticServer.mjs';

/**
 * Everything a browser test needs: the built interface on a loopback port, the real service allowing
 * that origin, and Chromium. `stop` ends all three, whatever state they are in.
 */
export async function startStack(serviceOptions = {}) {
  const stops = [];
  try {
    const web = await startStaticServer();
    stops.push(web.close);
    const service = await startService({ origin: web.url, ...serviceOptions });
    stops.push(service.stop);
    const browser = await launchBrowser();
    stops.push(() => browser.close());
    return { web, service, browser, stop: () => stopAll(stops) };
  } catch (error) {
    await stopAll(stops);
    throw error;
  }
}

/**
 * One stack for all the tests of the calling file: started before the first and stopped after the
 * last. The returned record is filled in once the stack is up, so the tests read it as they would
 * `startStack`'s answer.
 */
export function stackForFile(serviceOptions = {}) {
  const stack = {};
  before(async () => {
    Object.assign(stack, await startStack(serviceOptions));
  });
  after(async () => {
    await stack.stop?.();
  });
  return stack;
}

async function stopAll(stops) {
  for (const stop of stops.reverse()) {
    try {
      await stop();
    } catch {
      // keep stopping the rest
    }
  }
}
