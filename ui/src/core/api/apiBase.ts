const DEFAULT_FINANCE_SERVICE = 'http://127.0.0.1:8787';

/** The finance service's base address, fixed when the interface is built; never ends with "/". */
export function financeServiceBase(): string {
  const configured = import.meta.env.VITE_FINANCE_API_BASE?.trim();
  return (configured || DEFAULT_FINANCE_SERVICE).replace(/\/+$/, '');
}

/** Base address followed by "/api/v1": where every service path starts. */
export function apiBase(): string {
  return `${financeServiceBase()}/api/v1`;
}
