import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SERVICE_PORT, serviceBinary } from './paths.mjs';

export const DEMO_COMPANY = '演示公司';
export const DEMO_USER = 'admin';

function portInUse(port) {
  return new Promise((answer) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('connect', () => socket.destroy() || answer(true));
    socket.once('error', () => answer(false));
  });
}

/**
 * Starts the real finance service on loopback with a fresh database, the demo accounts under a known
 * password and `origin` allowed to call it. Several people may run these tests on one machine; the
 * port is fixed, so a run waits for another run's service to go away first.
 */
export async function startService({ origin, demoPassword = 'e2e-Demo-Pass-1', extraArgs = [], waitForPortMs = 180_000 } = {}) {
  if (!existsSync(serviceBinary)) throw new Error(`${serviceBinary} is missing: build it (cmake --build build --target tovrel-finance-service)`);
  const deadline = Date.now() + waitForPortMs;
  while (await portInUse(SERVICE_PORT)) {
    if (Date.now() > deadline) throw new Error(`port ${SERVICE_PORT} stayed busy; is another test run stuck?`);
    await new Promise((later) => setTimeout(later, 1000));
  }

  const dataDir = mkdtempSync(join(tmpdir(), 'tovrel-e2e-service-'));
  const args = ['--listen', `127.0.0.1:${SERVICE_PORT}`, '--data-dir', dataDir, '--allowed-origins', origin, ...extraArgs];
  // The password goes through the environment: a flag would show in process lists.
  const env = { ...process.env, TOVREL_DEMO_PASSWORD: demoPassword };
  const child = spawn(serviceBinary, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
  let log = '';
  child.stdout.on('data', (chunk) => (log += chunk));
  child.stderr.on('data', (chunk) => (log += chunk));

  // A first start writes the whole demo company; on a busy machine that takes a while.
  const startMs = 60_000;
  await new Promise((ready, fail) => {
    const timer = setTimeout(() => {
      // Left running, it would hold the port and make every later test wait for it.
      child.kill('SIGKILL');
      rmSync(dataDir, { recursive: true, force: true });
      fail(new Error(`the service did not start in ${startMs / 1000} s:\n${log}`));
    }, startMs);
    child.stdout.on('data', () => {
      if (log.includes('listening on')) {
        clearTimeout(timer);
        ready();
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`the service exited with ${code}:\n${log}`));
    });
  });

  return {
    url: `http://127.0.0.1:${SERVICE_PORT}`,
    demo: { company: DEMO_COMPANY, username: DEMO_USER, password: demoPassword },
    log: () => log,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((done) => child.once('exit', done));
        child.kill('SIGTERM');
        await Promise.race([exited, new Promise((later) => setTimeout(later, 5000))]);
        if (child.exitCode === null) child.kill('SIGKILL');
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
