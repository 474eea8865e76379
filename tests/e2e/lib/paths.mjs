import { fileURLToPath } from 'node:url';
import { resolve } from 'node:path';

export const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
export const uiDir = resolve(repoRoot, 'ui');
/** The interface as `npm test` builds it for these tests, talking to the service on SERVICE_PORT. */
export const distDir = resolve(uiDir, 'dist-e2e');
export const localesDir = resolve(uiDir, 'locales');
export const artifactsDir = resolve(repoRoot, 'tests/e2e/artifacts');
/** The service these tests start: `build/` by default, another build folder's through TOVREL_SERVICE_BINARY. */
export const serviceBinary = process.env.TOVREL_SERVICE_BINARY
  ? resolve(process.env.TOVREL_SERVICE_BINARY)
  : resolve(repoRoot, 'build/bin/tovrel-finance-service');

/** Fixed, because the interface build bakes the service address in (see package.json). */
export const SERVICE_PORT = 18787;
