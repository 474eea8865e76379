/** A count as bare digits ("1234", no separators); anything that is not a number shows `absent`. */
export function formatCount(value: unknown, absent = '0'): string {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof n === 'number' && Number.isFinite(n) ? String(Math.trunc(n)) : absent;
}
