// The only file of the interface that knows about the desktop host's bridge. In a plain browser there is
// no bridge: every host call is skipped (commands answer `undefined`, listeners never fire), so the
// interface works on its own storage alone.

export type Unlisten = () => void;

/** What the host injects at document start (see host/bridge_script). */
export interface HostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Unlisten;
}

declare global {
  interface Window {
    __TOVREL_HOST__?: HostBridge;
  }
}

/** A command the host refused; `message` is the host's error text unchanged (callers match on it). */
export class HostCommandError extends Error {
  readonly command: string;
  constructor(command: string, message: string) {
    super(message);
    this.name = 'HostCommandError';
    this.command = command;
  }
}

function bridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__TOVREL_HOST__;
}

export function hasHost(): boolean {
  return bridge() !== undefined;
}

/**
 * An opaque value that stands for the host this page talks to (the same object for the page's life),
 * or undefined in a browser: state that belongs to one host connection can be keyed on it.
 */
export function hostIdentity(): object | undefined {
  return bridge();
}

/**
 * Calls a host command. Resolves with the command's JSON result, or `undefined` without a host.
 * Rejects with `HostCommandError` carrying the host's error text.
 */
export async function invokeHost<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T | undefined> {
  const host = bridge();
  if (!host) return undefined;
  try {
    return (await host.invoke(command, args ?? {})) as T;
  } catch (error) {
    throw new HostCommandError(command, errorText(error));
  }
}

/** Listens to a host event; without a host nothing is ever delivered and the returned function does nothing. */
export function listenHost<T = unknown>(event: string, handler: (payload: T) => void): Unlisten {
  const host = bridge();
  if (!host) return () => {};
  return host.listen(event, (payload) => handler(payload as T));
}

/**
 * True for the host's answer to a command it does not register: the text names it as "not found", or,
 * from older hosts, as an "unknown command".
 */
export function isCommandNotFound(error: unknown): boolean {
  const text = errorText(error).toLowerCase();
  return text.includes('unknown command') || (text.includes('command') && text.includes('not found'));
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  try {
    return JSON.stringify(error);
  } catch {
    return String(error);
  }
}

/** The process's command-line arguments, program path first; empty without a host. */
export async function getLaunchArgs(): Promise<string[]> {
  return (await invokeHost<string[]>('get_launch_args')) ?? [];
}

/** Facts about the running desktop program (name, version, identifier), or null in a browser. */
export interface HostAppInfo {
  name: string;
  version: string;
  identifier: string;
}

export async function getHostAppInfo(): Promise<HostAppInfo | null> {
  return (await invokeHost<HostAppInfo>('plugin:app|info')) ?? null;
}

/** Deep links the process was opened with (raw URLs); empty without a host. */
export async function getOpenedDeepLinks(): Promise<string[]> {
  return (await invokeHost<string[] | null>('plugin:deep-link|get_current')) ?? [];
}

/** New deep links delivered while running; the payload is the list of raw URLs. */
export function onDeepLinks(handler: (urls: string[]) => void): Unlisten {
  return listenHost<string[]>('deep-link://new-url', (urls) => handler(Array.isArray(urls) ? urls : []));
}

/** Opens an address with the system's default handler; in a browser, a new tab. */
export async function openExternal(url: string): Promise<void> {
  if (!hasHost()) {
    window.open(url, '_blank', 'noopener');
    return;
  }
  await invokeHost('plugin:opener|open_url', { url });
}
