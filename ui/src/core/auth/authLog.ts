// Messages of the sign-in core that go nowhere else carry one prefix, so a console full of page
// output can be filtered down to what happened to the session.
const PREFIX = '[auth]';

export function authError(message: string, ...details: unknown[]): void {
  console.error(`${PREFIX} ${message}`, ...details);
}

export function authWarn(message: string, ...details: unknown[]): void {
  console.warn(`${PREFIX} ${message}`, ...details);
}
