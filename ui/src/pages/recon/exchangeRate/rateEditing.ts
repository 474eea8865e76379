import type { CurrencyRate, SaveRateBody } from './exchangeRateApi';

export type RateSave =
  | { kind: 'invalid' }
  /** Removes the company's rate: both amounts 0. */
  | { kind: 'clear'; body: SaveRateBody }
  | { kind: 'set'; body: SaveRateBody; value: number };

export const hasOwnRecord = (row: CurrencyRate) => typeof row.id === 'string' && row.id !== '';

/** What the editor starts with: the company's rate when set, else the official one. */
export function editorStart(row: CurrencyRate): string {
  const own = row.myprice;
  if (own !== null && own !== undefined && String(own) !== '') return String(own);
  return row.price === null || row.price === undefined ? '' : String(row.price);
}

/**
 * What Confirm sends for the typed text. A row with a record is cleared by an empty text or a value
 * of 0 or below; otherwise the value must be a finite number above 0 and goes as both amounts.
 */
export function planRateSave(row: CurrencyRate, typed: string, byday: string): RateSave {
  const text = typed.trim();
  const value = Number(text);
  const base = {
    ...(hasOwnRecord(row) ? { id: row.id as string } : {}),
    symbol: row.symbol,
    name: row.name,
    utctime: row.utctime,
    byday,
  };
  if (hasOwnRecord(row) && (text === '' || value <= 0)) return { kind: 'clear', body: { ...base, price: 0, myprice: 0 } };
  if (text === '' || !Number.isFinite(value) || value <= 0) return { kind: 'invalid' };
  return { kind: 'set', body: { ...base, price: value, myprice: value }, value };
}

/** Today on this computer's calendar, YYYY-MM-DD. */
export function localDay(now = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}
