/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Base address of the finance service, fixed when the interface is built. */
  readonly VITE_FINANCE_API_BASE?: string;
}
interface ImportMeta {
  readonly env: ImportMetaEnv;
}
