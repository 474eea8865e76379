/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath, URL } from 'node:url';
import { cpSync, existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { availableParallelism } from 'node:os';

// Locale files live in ui/locales (one file per namespace) and are served at /locales/<lng>/<ns>.json,
// in development straight from the folder and in the build copied next to index.html so the host embeds them.
const localesDir = fileURLToPath(new URL('./locales', import.meta.url));

function localeFiles() {
  // Wherever this build writes (--outDir), never into another build's dist folder.
  // Only a build has an output folder; the test runner also closes the bundle, with a made-up one.
  let outDir: string | null = null;
  return {
    name: 'tovrel-locales',
    configResolved(config: { root: string; command: string; build: { outDir: string } }) {
      outDir = config.command === 'build' ? resolve(config.root, config.build.outDir) : null;
    },
    configureServer(server: { middlewares: { use: (path: string, fn: (req: { url?: string }, res: { setHeader: (k: string, v: string) => void; end: (b: Buffer) => void }, next: () => void) => void) => void } }) {
      server.middlewares.use('/locales', (req, res, next) => {
        const file = resolve(localesDir, '.' + decodeURIComponent((req.url ?? '').split('?')[0]));
        if (!file.startsWith(localesDir) || !existsSync(file)) return next();
        import('node:fs').then(({ readFileSync }) => {
          res.setHeader('Content-Type', 'application/json; charset=utf-8');
          res.end(readFileSync(file));
        });
      });
    },
    closeBundle() {
      if (outDir && existsSync(localesDir)) cpSync(localesDir, resolve(outDir, 'locales'), { recursive: true });
    },
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), localeFiles()],
  resolve: { alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) } },
  server: { port: 5111, strictPort: true, host: '127.0.0.1' },
  build: { outDir: 'dist', emptyOutDir: true, chunkSizeWarningLimit: 1500 },
  test: {
    environment: 'jsdom',
    setupFiles: ['./src/testSetup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // The runner's default leaves one core idle, which on a two-core machine ran the files one by one.
    maxWorkers: availableParallelism(),
  },
});
