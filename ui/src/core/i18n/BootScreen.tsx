import { readStoredLanguage } from './languages';

/**
 * What shows while the resource files load. It is the one text of the interface that cannot come from
 * them, so it picks between the two built-in forms by the stored language.
 */
export function BootScreen() {
  const text = readStoredLanguage() === 'en-US' ? 'Loading…' : '加载中…';
  return (
    <div className="flex h-full items-center justify-center gap-3 bg-[#0F172A] text-sm text-white" role="status">
      <span className="size-4 animate-spin rounded-full border-2 border-white/25 border-t-white" aria-hidden />
      {text}
    </div>
  );
}
