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

async function stopAll(stops) {
  for (const stop of stops.reverse()) {
    try {
      await stop();
    } catch {
      // keep stopping the rest
    }
  }
}
