import { EMPTY_VALUE } from './formatAmount';

/**
 * A stored code as the list writes it ("worldfirst"), with its name in muted text beside it when the name
 * says more than the code's own spelling ("万里汇"; "Shopify" adds nothing to "shopify"). The code stays
 * first so the list reads and sorts as the service stores it.
 */
export function StoredCode({ code, name }: { code: string | null | undefined; name?: string }) {
  const shown = code?.trim();
  if (!shown) return <>{EMPTY_VALUE}</>;
  const named = name && name.trim().toLowerCase() !== shown.toLowerCase() ? name.trim() : undefined;
  return (
    <span className="whitespace-nowrap">
      {shown}
      {named && <span className="ml-1.5 text-default-500">{named}</span>}
    </span>
  );
}
